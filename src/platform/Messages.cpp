#include "platform/Messages.h"

#include "platform/SystemServices.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

struct Message {
    HResult status;
    const char *text;
};

// Our own text for every status the identifier services return themselves.
constexpr Message messageTable[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed successfully, but it had already been done."},
    {E_POINTER, "A required pointer argument is missing."},
    {E_OUTOFMEMORY, "Not enough memory is available to complete this operation."},
    {E_INVALIDARG, "One or more arguments are not valid."},
};

constexpr std::uint32_t facilityMask = 0xFFFF0000u;
constexpr std::uint32_t posixFailure = static_cast<std::uint32_t>(HResultFromErrno(0));

const char *TextFor(HResult status)
{
    for (const Message &message : messageTable) {
        if (message.status == status)
            return message.text;
    }
    return nullptr;
}

} // namespace

std::size_t FormatMessage(HResult status, char *buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    if (const char *text = TextFor(status)) {
        const std::size_t length = std::min(std::strlen(text), size - 1);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        return length;
    }
    const auto bits = static_cast<std::uint32_t>(status);
    const int error = static_cast<int>(bits & 0xFFFFu);
    // errno 0 means "no error"; its C library text ("Success") would contradict a failure
    // status, so that status has no text.
    if ((bits & facilityMask) == posixFailure && error != 0)
        return detail::SystemErrorText(error, buffer, size);
    return 0;
}

} // namespace platform
