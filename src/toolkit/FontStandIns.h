// The faces that stand in for the descriptions' faces where those are not installed (on Linux,
// and under Wine, which shows the system's faces): metric-compatible ones, so that texts keep
// the widths the windows were laid out with. Heights and styles stay the description's.
#pragma once

#include <string_view>

namespace toolkit {

struct TFontStandIn {
    std::u16string_view family;
    std::u16string_view standIn;
};

inline constexpr TFontStandIn FontStandIns[] = {
    {u"MS Sans Serif", u"Liberation Sans"},
    {u"Arial", u"Liberation Sans"},
    {u"Times New Roman", u"Liberation Serif"},
    {u"Verdana", u"DejaVu Sans"},
};

} // namespace toolkit
