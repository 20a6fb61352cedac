// Shell services of the desktop: opening a URL (a web page, a mail address) with the
// program the user has chosen for it.
#pragma once

namespace platform {

// Hands url to the desktop's URL launcher, xdg-open, found on PATH. The URL is passed as
// one argument, never through a shell, so every character in it arrives as it is.
// Returns as soon as the launcher has started, without waiting for it. The launcher is
// not this program's child and gets none of its descriptors but the standard three, so
// however long it runs it costs this program no thread, no process and no zombie.
// Returns true when the launcher was started, false for a null or empty url or when it
// could not be started (not installed, no resources).
bool ShellExecuteA(const char *url);

} // namespace platform
