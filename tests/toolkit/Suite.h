// What the toolkit's behaviour tests share: the error box's caption and a window built from a
// description as the program's windows are.
#pragma once

#include "Driver.h"
#include "toolkit/Descriptions.h"
#include "toolkit/Forms.h"

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace suite {

// The application's title, the caption of every error box.
inline constexpr char16_t Title[] = u"Toolkit Suite \u2013 \U0001F511";

// A window built from description, then made ready as the program's windows are.
class DescribedForm : public toolkit::TForm {
public:
    explicit DescribedForm(const toolkit::TFormDescription &description,
                           toolkit::TNotifyEvent onCreate = {})
        : TForm(nullptr)
    {
        Controls = toolkit::BuildControls(this, description);
        OnCreate = std::move(onCreate);
        Loaded();
    }

    // The control named name, of class Control; null when there is none.
    template <class Control> Control *Find(std::u16string_view name) const
    {
        for (toolkit::TControl *control : Controls)
            if (control->Name() == name)
                return dynamic_cast<Control *>(control);
        return nullptr;
    }

    std::vector<toolkit::TControl *> Controls;
};

// Carries action out from the event loop once form is showing and active (from inside its
// modal loop, when shown modally).
inline std::unique_ptr<driver::Scheduled> WhenActive(const toolkit::TForm &form,
                                                     std::function<void()> action)
{
    return driver::When([&form] { return driver::Visible(form) && driver::Active(form); },
                        std::move(action));
}

// Rows of a description, as make_form writes them.
inline toolkit::TPropertyDescription Text(const char *name, const char16_t *text)
{
    return {name, toolkit::TValueKind::String, text, {}};
}
inline toolkit::TPropertyDescription Number(const char *name, int value)
{
    return {name, toolkit::TValueKind::Number, u"", {value, 0, 0, 0}};
}
inline toolkit::TPropertyDescription Bool(const char *name, bool value)
{
    return {name, toolkit::TValueKind::Bool, u"", {value ? 1 : 0, 0, 0, 0}};
}
inline toolkit::TPropertyDescription Geometry(int left, int top, int width, int height)
{
    return {"geometry", toolkit::TValueKind::Rect, u"", {left, top, width, height}};
}
// The window's font and density, as every description of the program records them.
inline toolkit::TPropertyDescription DialogFont()
{
    return {"font", toolkit::TValueKind::Font, u"MS Sans Serif", {8, -1, -1, -1}};
}

} // namespace suite
