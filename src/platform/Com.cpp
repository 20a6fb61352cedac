#include "platform/Com.h"

#include "platform/KernelRandom.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sys/random.h>

namespace platform {

namespace detail {

int FillFromKernel(void *buffer, std::size_t size, RandomRead read)
{
    auto *next = static_cast<unsigned char *>(buffer);
    int retries = 0;
    while (size > 0) {
        const ssize_t got = read(next, size, 0);
        if (got < 0) {
            if (errno == EINTR && retries++ < InterruptedRetries)
                continue;
            return errno != 0 ? errno : EIO;
        }
        if (got == 0 || static_cast<std::size_t>(got) > size)
            return EIO;
        next += got;
        size -= static_cast<std::size_t>(got);
    }
    return 0;
}

} // namespace detail

namespace {

int KernelEntropy(void *buffer, std::size_t size)
{
    return detail::FillFromKernel(buffer, size, &::getrandom);
}

void *HeapAlloc(std::size_t size)
{
    return std::malloc(size);
}

void HeapFree(void *block)
{
    std::free(block);
}

const TaskAllocator heapAllocator{&HeapAlloc, &HeapFree};

EntropySource entropySource = &KernelEntropy;
const TaskAllocator *taskAllocator = &heapAllocator;

// CoInitialize calls on this thread not yet undone by CoUninitialize.
thread_local int initializeCount = 0;

// The registry text form: braces, five dash-separated groups, 38 characters.
constexpr std::size_t textLength = 38;

char16_t HexDigit(unsigned value)
{
    return u"0123456789ABCDEF"[value & 0xFu];
}

char16_t *PutHex(char16_t *out, std::uint32_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        *out++ = HexDigit(value >> shift);
    return out;
}

} // namespace

HResult CoInitialize(void *reserved)
{
    if (reserved != nullptr)
        return E_INVALIDARG;
    return initializeCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (initializeCount > 0)
        --initializeCount;
}

HResult CoCreateGuid(GUID *guid)
{
    if (guid == nullptr)
        return E_POINTER;

    // The sixteen bytes are the identifier's octets in their written order, so the
    // integer fields are read from them big-endian; the record keeps them in host order.
    std::array<std::uint8_t, 16> octets{};
    int error = entropySource(octets.data(), octets.size());
    for (int retries = 0; error == EINTR && retries < InterruptedRetries; ++retries)
        error = entropySource(octets.data(), octets.size());
    if (error != 0)
        return HResultFromErrno(error);

    octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | 0x40); // version 4: random
    octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80); // variant 10

    guid->Data1 = static_cast<std::uint32_t>(octets[0]) << 24 |
                  static_cast<std::uint32_t>(octets[1]) << 16 |
                  static_cast<std::uint32_t>(octets[2]) << 8 | octets[3];
    guid->Data2 = static_cast<std::uint16_t>(octets[4] << 8 | octets[5]);
    guid->Data3 = static_cast<std::uint16_t>(octets[6] << 8 | octets[7]);
    for (std::size_t i = 0; i < 8; ++i)
        guid->Data4[i] = octets[8 + i];
    return S_OK;
}

HResult StringFromCLSID(const GUID &clsid, char16_t **text)
{
    if (text == nullptr)
        return E_POINTER;
    auto *buffer = static_cast<char16_t *>(CoTaskMemAlloc((textLength + 1) * sizeof(char16_t)));
    *text = buffer;
    if (buffer == nullptr)
        return E_OUTOFMEMORY;

    char16_t *out = buffer;
    *out++ = u'{';
    out = PutHex(out, clsid.Data1, 8);
    *out++ = u'-';
    out = PutHex(out, clsid.Data2, 4);
    *out++ = u'-';
    out = PutHex(out, clsid.Data3, 4);
    *out++ = u'-';
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == 2)
            *out++ = u'-';
        out = PutHex(out, clsid.Data4[i], 2);
    }
    *out++ = u'}';
    *out = u'\0';
    return S_OK;
}

void *CoTaskMemAlloc(std::size_t size)
{
    return taskAllocator->Alloc(size);
}

void CoTaskMemFree(void *block)
{
    if (block != nullptr)
        taskAllocator->Free(block);
}

EntropySource SetEntropySource(EntropySource source)
{
    const EntropySource previous = entropySource;
    entropySource = source != nullptr ? source : &KernelEntropy;
    return previous;
}

const TaskAllocator *SetTaskAllocator(const TaskAllocator *allocator)
{
    const TaskAllocator *previous = taskAllocator;
    taskAllocator = allocator != nullptr ? allocator : &heapAllocator;
    return previous;
}

} // namespace platform
