// What `stampwell --copy` loads (dlopen) once it has written its output: the code that puts
// the text on the desktop's clipboard, with the display systems' and the session bus's
// libraries it needs. Kept out of stampwell itself, so that a run without --copy maps the C
// library alone. A C entry point: the module and the program each carry their own C++
// runtime, and nothing of one may cross into the other.
#pragma once

#include <cstddef>

extern "C" {

// Puts size bytes of text on the clipboard and returns 0 once the clipboard holds them; with
// notify, a desktop notification then says what was copied. Otherwise returns 1 with why (a
// buffer of whySize bytes) set to one line for the user, having put nothing on the clipboard.
// The text stays pasteable after the caller has ended: a background process forked from the
// caller serves it. Call it before starting any thread.
using StampwellCopyToClipboard = int(const char *text, std::size_t size, int notify, char *why,
                                     std::size_t whySize);

} // extern "C"

// The name the module exports StampwellCopyToClipboard under.
inline constexpr char stampwellCopyToClipboardSymbol[] = "stampwell_copy_to_clipboard";
