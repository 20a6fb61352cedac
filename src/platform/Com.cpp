#include "platform/Com.h"

#include "platform/SystemServices.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace platform {

using identifiers::GuidOctets;

namespace {

void *HeapAlloc(std::size_t size)
{
    return std::malloc(size);
}

void HeapFree(void *block)
{
    std::free(block);
}

const TaskAllocator heapAllocator{&HeapAlloc, &HeapFree};

EntropySource entropySource = &detail::SystemEntropy;
const TaskAllocator *taskAllocator = &heapAllocator;

// CoInitialize calls on this thread not yet undone by CoUninitialize.
thread_local int initializeCount = 0;

} // namespace

GuidOctets OctetsOf(const GUID &guid)
{
    return {static_cast<std::uint8_t>(guid.Data1 >> 24),
            static_cast<std::uint8_t>(guid.Data1 >> 16),
            static_cast<std::uint8_t>(guid.Data1 >> 8),
            static_cast<std::uint8_t>(guid.Data1),
            static_cast<std::uint8_t>(guid.Data2 >> 8),
            static_cast<std::uint8_t>(guid.Data2),
            static_cast<std::uint8_t>(guid.Data3 >> 8),
            static_cast<std::uint8_t>(guid.Data3),
            guid.Data4[0],
            guid.Data4[1],
            guid.Data4[2],
            guid.Data4[3],
            guid.Data4[4],
            guid.Data4[5],
            guid.Data4[6],
            guid.Data4[7]};
}

GUID GuidFromOctets(const GuidOctets &o)
{
    GUID guid;
    guid.Data1 = static_cast<std::uint32_t>(o[0]) << 24 | static_cast<std::uint32_t>(o[1]) << 16 |
                 static_cast<std::uint32_t>(o[2]) << 8 | o[3];
    guid.Data2 = static_cast<std::uint16_t>(o[4] << 8 | o[5]);
    guid.Data3 = static_cast<std::uint16_t>(o[6] << 8 | o[7]);
    std::copy(o.begin() + 8, o.end(), guid.Data4);
    return guid;
}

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

int RandomBytes(void *buffer, std::size_t size)
{
    int error = entropySource(buffer, size);
    for (int retries = 0; error == EINTR && retries < InterruptedRetries; ++retries)
        error = entropySource(buffer, size);
    return error;
}

HResult DrawEntropy(void *buffer, std::size_t size)
{
    const int error = RandomBytes(buffer, size);
    return error == 0 ? S_OK : HResultFromErrno(error);
}

HResult CreateGuidOctets(std::uint8_t *octets, std::size_t count)
{
    const HResult status = DrawEntropy(octets, count * 16);
    if (Failed(status))
        return status;
    for (std::uint8_t *id = octets; id != octets + count * 16; id += 16) {
        id[6] = static_cast<std::uint8_t>((id[6] & 0x0F) | 0x40); // version 4: random
        id[8] = static_cast<std::uint8_t>((id[8] & 0x3F) | 0x80); // variant 10
    }
    return S_OK;
}

HResult CoCreateGuid(GUID *guid)
{
    if (guid == nullptr)
        return E_POINTER;

    GuidOctets octets;
    const HResult status = CreateGuidOctets(octets.data(), 1);
    if (Failed(status))
        return status;
    *guid = GuidFromOctets(octets);
    return S_OK;
}

HResult StringFromCLSID(const GUID &clsid, char16_t **text)
{
    if (text == nullptr)
        return E_POINTER;
    using namespace identifiers;
    const GuidStyle registry{GuidForm::Registry, true};
    const std::size_t length = GuidTextLength(registry);
    auto *buffer = static_cast<char16_t *>(CoTaskMemAlloc((length + 1) * sizeof(char16_t)));
    *text = buffer;
    if (buffer == nullptr)
        return E_OUTOFMEMORY;

    const GuidOctets octets = OctetsOf(clsid);
    std::array<char, 64> narrow{};
    WriteGuid(narrow.data(), octets.data(), registry);
    std::copy_n(narrow.data(), length, buffer); // hex digits and punctuation: plain ASCII
    buffer[length] = u'\0';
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
    entropySource = source != nullptr ? source : &detail::SystemEntropy;
    return previous;
}

const TaskAllocator *SetTaskAllocator(const TaskAllocator *allocator)
{
    const TaskAllocator *previous = taskAllocator;
    taskAllocator = allocator != nullptr ? allocator : &heapAllocator;
    return previous;
}

} // namespace platform
