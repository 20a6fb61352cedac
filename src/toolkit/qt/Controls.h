// How a control is shown by Qt: each control's peer is a widget that also is a TControlPeer,
// which knows the control it shows.
#pragma once

#include "toolkit/Controls.h"

class QWidget;

namespace toolkit {

class TControlPeer {
public:
    TControlPeer() = default;
    TControlPeer(const TControlPeer &) = delete;
    TControlPeer &operator=(const TControlPeer &) = delete;
    virtual ~TControlPeer() = default;

    virtual QWidget *Widget() = 0;

    // The control this peer shows; null until the control is made.
    TControl *Control() const { return control_; }
    void SetControl(TControl *control) { control_ = control; }

private:
    TControl *control_ = nullptr;
};

} // namespace toolkit
