/*
 * Builds a form's controls from a description. The form's own properties go on its window first.
 * Each described control is then made by class name, adopted by the form, named, and given its
 * properties in order. Widgets are kept by index so that a later control can name an earlier one
 * as its parent. The controls come back in description order.
 */
#include "toolkit/Descriptions.h"

#include "toolkit/qt/Application.h"
#include "toolkit/qt/ExtCtrls.h"
#include "toolkit/qt/Forms.h"
#include "toolkit/qt/StdCtrls.h"

#include <QFont>
#include <cstring>
#include <stdexcept>
#include <string>

namespace toolkit {

namespace {

struct Made {
    TControl *control;
    QWidget *widget;
};

// A control of the toolkit's class className on parent, shown by a peer of that class.
Made MakeControl(const char *className, QWidget *parent)
{
    // Each branch makes the peer widget on parent first and then the control around it, so the
    // control has its peer from construction. Both classes are passed as explicit template
    // arguments to the lambda.
    const auto make = [parent]<class Control, class Peer>() {
        auto *peer = new Peer(parent);
        return Made{new Control(peer), peer};
    };
    if (std::strcmp(className, "TButton") == 0)
        return make.template operator()<TButton, TButtonPeer>();
    if (std::strcmp(className, "TBitBtn") == 0)
        return make.template operator()<TBitBtn, TBitBtnPeer>();
    if (std::strcmp(className, "TMemo") == 0)
        return make.template operator()<TMemo, TMemoPeer>();
    if (std::strcmp(className, "TLabel") == 0)
        return make.template operator()<TLabel, TLabelPeer>();
    if (std::strcmp(className, "TPanel") == 0)
        return make.template operator()<TPanel, TPanelPeer>();
    if (std::strcmp(className, "TImage") == 0)
        return make.template operator()<TImage, TImagePeer>();
    // Controls made before the unknown one have already been adopted by the form when this throws.
    throw std::invalid_argument(std::string("a description names the unknown control ") +
                                className);
}

QFont DescribedFont(const TPropertyDescription &property)
{
    QFont font;
    // An empty Text keeps the default family, and a Values[0] of zero or less keeps the default
    // size. For bold, italic and underline, a negative value keeps Qt's default, 0 clears and any
    // other value sets. For example, Values {10, 1, -1, 0} gives 10-point bold with default italic
    // and no underline.
    if (property.Text[0] != u'\0')
        font.setFamilies({QString::fromUtf16(property.Text)});
    if (property.Values[0] > 0)
        font.setPointSize(property.Values[0]);
    if (property.Values[1] >= 0)
        font.setBold(property.Values[1] != 0);
    if (property.Values[2] >= 0)
        font.setItalic(property.Values[2] != 0);
    if (property.Values[3] >= 0)
        font.setUnderline(property.Values[3] != 0);
    return font;
}

// As Qt Designer's own code would: the window leaves its place to the window manager and takes
// only the size.
void Apply(QWidget *widget, const TPropertyDescription &property, bool window)
{
    const int *values = property.Values;
    switch (property.Kind) {
    case TValueKind::Rect:
        // For the window, left and top (values[0], values[1]) are ignored; only width values[2]
        // and height values[3] apply.
        if (window)
            widget->resize(values[2], values[3]);
        else
            widget->setGeometry(values[0], values[1], values[2], values[3]);
        return;
    case TValueKind::Font:
        widget->setFont(DescribedFont(property));
        return;
    case TValueKind::Number:
        // Number, Bool, String and Flags go through Qt's property system by name, so a peer's
        // Q_PROPERTY such as BevelOuter or Picture receives them.
        widget->setProperty(property.Name, values[0]);
        return;
    case TValueKind::Bool:
        widget->setProperty(property.Name, values[0] != 0);
        return;
    case TValueKind::String:
    case TValueKind::Flags: // Qt reads the flags' names ("Qt::AlignRight|Qt::AlignTop")
        widget->setProperty(property.Name, QString::fromUtf16(property.Text));
        return;
    }
}

} // namespace

std::vector<TControl *> BuildControls(TForm *form, const TFormDescription &description)
{
    QWidget *window = form->Peer();
    for (const TPropertyDescription &property : description.Properties)
        Apply(window, property, true);
    std::vector<TControl *> controls;
    std::vector<QWidget *> widgets;
    for (const TControlDescription &described : description.Controls) {
        // A negative Parent means the window. Otherwise at() throws std::out_of_range unless the
        // parent appears earlier in the description; for example, Parent 0 puts the control on the
        // first described control.
        QWidget *parent = described.Parent < 0 ? window : widgets.at(std::size_t(described.Parent));
        const Made made = MakeControl(described.ClassName, parent);
        form->Adopt(made.control);
        made.widget->setObjectName(QString::fromLatin1(described.Name));
        for (const TPropertyDescription &property : described.Properties)
            Apply(made.widget, property, false);
        controls.push_back(made.control);
        widgets.push_back(made.widget);
    }
    return controls;
}

} // namespace toolkit
