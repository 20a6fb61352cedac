// Windows: the per-thread services, CoCreateGuid, StringFromCLSID and the task allocator are
// ole32's. Only the window uses them; stampwell.exe draws its identifiers in bulk from the
// entropy source (Com.cpp) and never loads ole32.dll.
#include "platform/Com.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

namespace platform {

// windows.h names the status constants as macros; the values are the same.
static_assert(S_OK == 0 && S_FALSE == 1);
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text in both types");
static_assert(sizeof(::GUID) == sizeof(platform::GUID));

HResult CoInitialize(void *reserved)
{
    if (reserved != nullptr)
        return E_INVALIDARG;
    return static_cast<HResult>(::CoInitialize(nullptr));
}

void CoUninitialize()
{
    ::CoUninitialize();
}

HResult CoCreateGuid(GUID *guid)
{
    if (guid == nullptr)
        return E_POINTER;
    ::GUID made{};
    const HResult status = static_cast<HResult>(::CoCreateGuid(&made));
    if (Failed(status))
        return status;
    guid->Data1 = made.Data1;
    guid->Data2 = made.Data2;
    guid->Data3 = made.Data3;
    std::copy(std::begin(made.Data4), std::end(made.Data4), guid->Data4);
    return S_OK;
}

HResult StringFromCLSID(const GUID &clsid, char16_t **text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;

    ::CLSID id{};
    id.Data1 = clsid.Data1;
    id.Data2 = clsid.Data2;
    id.Data3 = clsid.Data3;
    std::copy(std::begin(clsid.Data4), std::end(clsid.Data4), id.Data4);
    LPOLESTR wide = nullptr;
    const HResult status = static_cast<HResult>(::StringFromCLSID(id, &wide));
    if (Failed(status) || wide == nullptr) {
        ::CoTaskMemFree(wide);
        return Failed(status) ? status : E_OUTOFMEMORY;
    }

    // The system's text is wchar_t; ours is char16_t. Both are UTF-16 units here, but one may
    // not be read through the other, so the units are copied into a block of our own type,
    // from the same allocator, and the system's block is given back.
    const std::size_t length = std::wcslen(wide);
    auto *units = static_cast<char16_t *>(::CoTaskMemAlloc((length + 1) * sizeof(char16_t)));
    if (units != nullptr) {
        std::transform(wide, wide + length + 1, units,
                       [](wchar_t unit) { return static_cast<char16_t>(unit); });
    }
    ::CoTaskMemFree(wide);
    *text = units;
    return units != nullptr ? S_OK : E_OUTOFMEMORY;
}

void *CoTaskMemAlloc(std::size_t size)
{
    return ::CoTaskMemAlloc(size);
}

void CoTaskMemFree(void *block)
{
    ::CoTaskMemFree(block);
}

} // namespace platform
