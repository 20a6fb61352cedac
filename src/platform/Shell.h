// Shell services of the desktop: opening a URL (a web page, a mail address) with the
// program the user has chosen for it.
#pragma once

namespace platform {

// Hands url to the program the user has chosen for it, and returns as soon as that program
// has been asked, without waiting for it. Returns true when it was asked, false for a null or
// empty url, one refused, or when it could not be asked.
//
// Linux: any URL goes to the desktop's URL launcher, xdg-open, found on PATH. The URL is
// passed as one argument, never through a shell, so every character in it arrives as it is.
// The launcher is not this program's child and gets none of its descriptors but the standard
// three, so however long it runs it costs this program no thread, no process and no zombie;
// false when it could not be started (not installed, no resources).
//
// Windows: only a mailto: link (the scheme in any case) goes, through shell32's ShellExecuteA
// to the mail program, owned by this thread's active window; anything else is refused without
// starting anything. Bytes beyond ASCII and control characters travel as %XX escapes.
bool ShellExecuteA(const char *url);

} // namespace platform
