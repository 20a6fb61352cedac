#include "cli/ToolkitOptions.h"

#include "cli/Options.h"

#include <array>

namespace cli {

namespace {

constexpr std::array<ToolkitOption, 29> toolkitOptions{{
    // every Qt GUI application
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qmljsdebugger", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-reverse", false},
    {"-session", true},
    {"-testability", false},
    // widget applications
    {"-style", true},
    {"-stylesheet", true},
    {"-widgetcount", false},
    // X11, and the older names of the window's title, icon and geometry
    {"-display", true},
    {"-geometry", true},
    {"-title", true},
    {"-icon", true},
    {"-name", true},
    {"-visual", true},
    {"-ncols", true},
    {"-cmap", false},
    {"-im", true},
    {"-inputstyle", true},
    {"-nograb", false},
    {"-dograb", false},
    {"-sync", false},
    // Windows' own, which Qt takes on every platform without complaint
    {"-dialogs", true},
    {"-fontengine", true},
}};

} // namespace

const ToolkitOption *ToolkitOptionOf(std::string_view arg)
{
    if (arg.starts_with("--")) {
        if (ClaimsLongOption(arg.substr(2)))
            return nullptr;
        arg.remove_prefix(1);
    }
    for (const ToolkitOption &option : toolkitOptions)
        if (arg == option.name || (option.takesValue && arg.starts_with(option.name) &&
                                   arg.substr(option.name.size()).starts_with('=')))
            return &option;
    return nullptr;
}

} // namespace cli
