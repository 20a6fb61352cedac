// The clipboard module's entry point: the text to the clipboard, then the notification.
#include "clipboardmodule/ClipboardModule.h"

#include "StampwellVersion.h"
#include "clipboard/Clipboard.h"
#include "notification/CopiedText.h"
#include "notification/Notification.h"

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

void Explain(char *why, std::size_t whySize, const char *message)
{
    if (why && whySize > 0)
        std::snprintf(why, whySize, "%s", message);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
stampwell_copy_to_clipboard(const char *text, std::size_t size, int notify, char *why,
                            std::size_t whySize)
{
    static_assert(std::is_same_v<decltype(stampwell_copy_to_clipboard), StampwellCopyToClipboard>);
    // Nothing thrown here may reach the caller, which has a C++ runtime of its own.
    try {
        const std::string_view copied(text, size);
        clipboard::CopyToClipboard(copied);
        if (notify) {
            notification::Notify(
                {notification::SummaryOfLines(copied), notification::BodyOfLines(copied),
                 stampwell::version::ProductTitle, stampwell::version::ApplicationId,
                 stampwell::version::ApplicationId});
        }
        return 0;
    } catch (const std::exception &error) {
        Explain(why, whySize, error.what());
    } catch (...) {
        Explain(why, whySize, "the clipboard could not be set");
    }
    return 1;
}
