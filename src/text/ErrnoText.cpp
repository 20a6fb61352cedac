#include "text/ErrnoText.h"

#ifndef _WIN32
#include <string.h> // strerrordesc_np (GNU)
#endif

namespace text {

#ifndef _WIN32 // Windows: windows/ErrnoDescription.cpp
std::string_view ErrnoDescription(int error)
{
    // errno 0 means "no error": its text ("Success") would contradict any failure it is shown for.
    const char *description = error != 0 ? strerrordesc_np(error) : nullptr;
    return description ? description : "";
}
#endif

std::string ErrnoText(int error)
{
    const std::string_view description = ErrnoDescription(error);
    return description.empty() ? "error " + std::to_string(error) : std::string(description);
}

} // namespace text
