// The window toolkit's own command-line options (Qt's QGuiApplication and QApplication,
// with the X11 ones and their aliases): an argument that is one of them asks for the window.
#pragma once

#include <string_view>

namespace cli {

struct ToolkitOption {
    std::string_view name; // with its single dash, as Qt documents it: "-platform"
    bool takesValue;       // the value follows as the next argument, or after "="
};

// The toolkit's option that arg is: "-name", "-name=value", and the double-dash spellings Qt
// also takes ("--platform"), unless the double-dash spelling names or abbreviates one of the
// command line's own long options ("--name" is the hashed name, ours). nullptr otherwise.
const ToolkitOption *ToolkitOptionOf(std::string_view arg);

} // namespace cli
