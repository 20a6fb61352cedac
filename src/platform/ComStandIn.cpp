// Our stand-ins for the per-thread services, CoCreateGuid and the task allocator, for the
// systems that have no COM: plain C++ over the entropy source and the C heap.
#include "identifiers/GuidForms.h"
#include "platform/Com.h"

#include <algorithm>
#include <array>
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

const TaskAllocator *taskAllocator = &heapAllocator;

// CoInitialize calls on this thread not yet undone by CoUninitialize.
thread_local int initializeCount = 0;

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

const TaskAllocator *SetTaskAllocator(const TaskAllocator *allocator)
{
    const TaskAllocator *previous = taskAllocator;
    taskAllocator = allocator != nullptr ? allocator : &heapAllocator;
    return previous;
}

} // namespace platform
