#include "platform/Messages.h"

#include "platform/SystemServices.h"
#include "text/ErrnoText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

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
    const char *ours = TextFor(status);
    const std::string system = ours == nullptr ? detail::SystemStatusWords(status) : std::string();
    const std::string_view text = ours != nullptr ? std::string_view(ours) : system;
    std::size_t length = std::min(text.size(), size - 1);
    // A shortened text ends on a whole character: no UTF-8 sequence is cut in two.
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

} // namespace platform
