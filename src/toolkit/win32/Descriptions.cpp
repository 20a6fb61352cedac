#include "toolkit/Descriptions.h"

#include "toolkit/win32/Peers.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace toolkit {

namespace {

struct Made {
    TControl *control;
    TControlPeer *peer;
};

// A control of the toolkit's class className on parent (null: the window), shown by a peer of
// that class.
Made MakeControl(const char *className, TFormPeer *form, TControlPeer *parent)
{
    const auto make = [form, parent]<class Control, class Peer>() {
        Peer *peer = form->Keep(std::make_unique<Peer>(form, parent));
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
    throw std::invalid_argument(std::string("a description names the unknown control ") +
                                className);
}

} // namespace

// A property the toolkit does not read is left alone, as the Qt implementation leaves it to
// the widget; make_form refuses the ones no implementation reads.
std::vector<TControl *> BuildControls(TForm *form, const TFormDescription &description)
{
    TFormPeer *window = form->Peer();
    for (const TPropertyDescription &property : description.Properties)
        window->SetProperty(property);
    std::vector<TControl *> controls;
    std::vector<TControlPeer *> peers;
    for (const TControlDescription &described : description.Controls) {
        TControlPeer *parent =
            described.Parent < 0 ? nullptr : peers.at(std::size_t(described.Parent));
        const Made made = MakeControl(described.ClassName, window, parent);
        form->Adopt(made.control);
        const std::string name = described.Name;
        made.peer->name.assign(name.begin(), name.end());
        for (const TPropertyDescription &property : described.Properties)
            made.peer->SetProperty(property);
        controls.push_back(made.control);
        peers.push_back(made.peer);
    }
    return controls;
}

} // namespace toolkit
