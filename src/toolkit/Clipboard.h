// The desktop's clipboard, as text.
#pragma once

#include "toolkit/Classes.h"

namespace toolkit {

class TClipboard {
public:
    // Puts text on the clipboard in place of what it held.
    void SetAsText(const String &text);
    // The text the clipboard holds; empty when it holds none.
    String AsText() const;
};

// The clipboard of the application's desktop.
TClipboard *Clipboard();

} // namespace toolkit
