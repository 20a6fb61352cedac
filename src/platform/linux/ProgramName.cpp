#include "platform/ProgramName.h"

#include <string.h> // GNU basename(): what follows the last "/", the string itself untouched

namespace platform {

std::string_view ProgramName(const char *startedAs)
{
    return startedAs ? basename(startedAs) : "";
}

} // namespace platform
