/*
 * Builds the error objects with their messages and turns failing statuses into EOleSysError, whose
 * message comes from the system's message table through SysErrorMessage.
 */
#include "toolkit/Exceptions.h"

#include "platform/Messages.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace toolkit {

// utf8_ is declared after message_, so it is converted from the moved-in message, not from the
// emptied parameter.
Exception::Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

EOleSysError::EOleSysError(String message, std::int32_t errorCode)
    : EOleError(std::move(message)), errorCode_(errorCode)
{
}

EOleSysError::EOleSysError(std::int32_t errorCode)
    : EOleSysError(SysErrorMessage(errorCode), errorCode)
{
}

String SysErrorMessage(std::int32_t status)
{
    std::array<char, 256> buffer{};
    const std::size_t length = platform::FormatMessage(status, buffer.data(), buffer.size());
    // Trims from the end every byte up to a space and every full stop: "Not found.\r\n" becomes
    // "Not found".
    std::string_view text(buffer.data(), length);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.remove_suffix(1);
    if (text.empty()) {
        // Eight hex digits and the terminator; the cast shows -1 as FFFFFFFF.
        std::array<char, 9> digits{};
        std::snprintf(digits.data(), digits.size(), "%08X", static_cast<std::uint32_t>(status));
        return u"OLE error " + FromUtf8(digits.data());
    }
    return FromUtf8(text);
}

std::int32_t OleCheck(std::int32_t status)
{
    if (status < 0)
        throw EOleSysError(status);
    return status;
}

} // namespace toolkit
