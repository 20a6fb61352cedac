// A DLL of Windows loaded when a job needs it, from the system's folder only, and its
// functions looked up by name: what is not linked is not loaded at every start (user32.dll and
// shell32.dll set up much of the window system, a large part of a start under Wine).
#pragma once

#include <windows.h>

namespace cli::windows {

class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t *name)
        : module_(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    {
    }
    // Stays loaded until the process ends: what was looked up stays valid.
    SystemLibrary(const SystemLibrary &) = delete;
    SystemLibrary &operator=(const SystemLibrary &) = delete;

    // The function called name, as a pointer of Function's type; nullptr when it is missing.
    template <typename Function> Function *Get(const char *name) const
    {
        return module_ ? reinterpret_cast<Function *>(
                             reinterpret_cast<void (*)()>(::GetProcAddress(module_, name)))
                       : nullptr;
    }

private:
    HMODULE module_;
};

} // namespace cli::windows
