// ErrnoDescription (ErrnoText.h) on Windows: the system's own words for the system error that
// says what the errno value does ("There is not enough space on the disk."), from its message
// table; the C runtime's for the few that none says.
#include "text/ErrnoText.h"
#include "text/windows/SystemErrors.h"

#include <cstring>
#include <map>
#include <string>

namespace text {

std::string_view ErrnoDescription(int error)
{
    if (error == 0)
        return {};
    // Each number's words are looked up once and kept: the views handed out stay valid.
    static std::map<int, std::string> known;
    const auto [at, added] = known.try_emplace(error);
    if (added) {
        const unsigned long code = windows::SystemErrorFromErrno(error);
        at->second = code != 0 ? windows::SystemErrorWords(code) : std::string();
        const char *runtime = at->second.empty() ? std::strerror(error) : nullptr;
        if (runtime != nullptr && std::strcmp(runtime, "Unknown error") != 0)
            at->second = runtime;
    }
    return at->second;
}

} // namespace text
