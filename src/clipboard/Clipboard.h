// Putting text on the desktop's clipboard from a program that has no window: the X11
// selection (also what XWayland carries over to Wayland programs) or a Wayland compositor's
// data-control protocol. No toolkit: plain C++ over the display systems' own client libraries.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace clipboard {

// Why the clipboard could not be reached or taken, as one line for the user.
class ClipboardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One display system's hold on the clipboard.
class Owner {
public:
    virtual ~Owner() = default;
    // Takes the clipboard with text offered under the usual text types; returns once the
    // display system has confirmed that we own it. Throws ClipboardError when it cannot. The
    // text is not copied (it may be tens of megabytes): it must stay as it is while the owner
    // lives.
    virtual void Take(std::string_view text) = 0;
    // Answers readers until another program takes the clipboard (or a clipboard manager has
    // taken the text over), then returns. A reader that goes away in the middle of a transfer
    // fails a write with EPIPE: the serving process ignores SIGPIPE, as CopyToClipboard's does.
    virtual void ServeUntilReplaced() = 0;
};

// Connects to this session's display system. Each returns nullptr, with why set to one line,
// when there is nothing of its kind to reach (no display / no compositor, or a compositor
// without a way to set the clipboard).
std::unique_ptr<Owner> ConnectX11(std::string &why);
std::unique_ptr<Owner> ConnectWayland(std::string &why);

// Puts text on the clipboard and returns once it is there; the text stays pasteable after the
// caller has ended, served by a background process of ours (or handed to a clipboard manager).
// Throws ClipboardError, having put nothing on the clipboard, when no clipboard can be reached.
// The background process is forked from the caller: call this before starting any thread.
void CopyToClipboard(std::string_view text);

} // namespace clipboard
