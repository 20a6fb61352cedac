#include "platform/ProgramName.h"

#include "text/Quoting.h"

namespace platform {

std::string ProgramName(const char *startedAs, std::string_view fallback)
{
    const std::string_view path = startedAs ? startedAs : "";
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is kept.
    const std::string_view base = path.substr(path.rfind('/') + 1);
    if (base.empty())
        return std::string(fallback);
    return text::IsPrintable(base) ? std::string(base) : text::Quoted(base);
}

} // namespace platform
