// A desktop notification ("New identifier copied") through the freedesktop notification
// service on the session bus. No toolkit: sd-bus from libsystemd.
#pragma once

#include <string>
#include <string_view>

namespace notification {

// What the notification shows and which application it speaks for.
struct Message {
    std::string summary;
    std::string body;
    std::string appName;      // as the notification service lists the sender
    std::string appIcon;      // an icon name from the icon theme
    std::string desktopEntry; // the sender's desktop entry id, without ".desktop"
};

// Hands message to the notification service. Returns false, quietly, when there is no session
// bus or no notification service on it, or when the service does not answer within a few
// seconds: a notification is a courtesy, never a reason for the caller to fail.
bool Notify(const Message &message);

// The body as a service that reads markup in bodies shows it literally: '&', '<' and '>'
// escaped (a DEFINE_GUID line's "<<name>>" would otherwise be taken for a tag).
std::string EscapeMarkup(const std::string &text);

} // namespace notification
