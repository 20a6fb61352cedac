#include "platform/Messages.h"

#include "text/ErrnoText.h"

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
    const auto bits = static_cast<std::uint32_t>(status);
    if ((bits & facilityMask) == posixFailure) {
        // Views of the C library's own strings, which end with a NUL.
        const std::string_view description =
            text::ErrnoDescription(static_cast<int>(bits & 0xFFFFu));
        return description.empty() ? nullptr : description.data();
    }
    return nullptr;
}

} // namespace

std::size_t FormatMessage(HResult status, char *buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const char *text = TextFor(status);
    const std::size_t length = text != nullptr ? std::min(std::strlen(text), size - 1) : 0;
    std::memcpy(buffer, text != nullptr ? text : "", length);
    buffer[length] = '\0';
    return length;
}

} // namespace platform
