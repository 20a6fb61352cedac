// --notify on Windows: a balloon from the notification area ("New identifier copied"), which
// needs no installed shortcut (Windows 10 and 11 show it as a toast under the program's name).
// The balloon needs a window and an icon that live for as long as it shows, so a copy of this
// executable is started apart (no console, nothing of ours inherited) to show it: the command
// itself returns at once.
#pragma once

#include <string_view>

namespace cli::windows {

// The argument that makes stampwell.exe the notifier: its command line is this, the summary
// and the body. Private to the program, never typed by a user.
inline constexpr std::wstring_view notifierArgument = L"--show-copied-notification";

// How the notifier ends: the balloon was shown and Windows said it ended (timed out, clicked or
// hidden); no icon could be added (no notification area), or its arguments were wrong; the
// icon and its balloon were added but Windows said nothing of their end within the time limit.
enum NotifierStatus : int { notifierDone = 0, notifierNoIcon = 1, notifierTimeLimit = 3 };

// Starts the notifier for copied text (what --copy put on the clipboard). Returns whether it
// started; it then ends by itself within a few seconds.
bool StartCopiedNotification(std::string_view copied);

// The notifier: adds the program's icon to the notification area with a balloon of summary
// and body, waits for the balloon's end (at most a few seconds), removes the icon. Returns a
// NotifierStatus.
int ShowNotification(const wchar_t *summary, const wchar_t *body);

} // namespace cli::windows
