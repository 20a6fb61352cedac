// A window's description as make_form writes it from the designer's file: the window's
// properties, then each control with its class, name, the control it sits on, and its
// properties, in the order the description lists them. Each system's implementation of the
// toolkit builds the window from it; property names are the designer's ("geometry", "text",
// "font", "alignment", ...) and the toolkit's own ("TabOrder", "Cancel", "Glyph", ...).
#pragma once

#include <span>
#include <vector>

namespace toolkit {

class TControl;
class TForm;

enum class TValueKind {
    String, // Text
    Number, // Values[0]
    Bool,   // Values[0]: 0 or 1
    Rect,   // Values: left, top, width, height
    Font,   // Text: the family, empty for the inherited one; Values: point size, bold,
            // italic, underline, each -1 where the description leaves it to the parent
    Flags,  // Text as written: "Qt::AlignRight|Qt::AlignTop"
};

struct TPropertyDescription {
    const char *Name;
    TValueKind Kind;
    const char16_t *Text;
    int Values[4];
};

struct TControlDescription {
    const char *ClassName; // the toolkit's class: "TMemo"
    const char *Name;
    int Parent; // the index of the control it sits on; -1 for the window itself
    std::span<const TPropertyDescription> Properties;
};

struct TFormDescription {
    std::span<const TPropertyDescription> Properties;
    std::span<const TControlDescription> Controls;
};

// Gives form the description's properties and builds its controls, which the window owns.
// Returns the controls in the order of the description.
std::vector<TControl *> BuildControls(TForm *form, const TFormDescription &description);

} // namespace toolkit
