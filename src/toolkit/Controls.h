// What every control of a window has: a name, a place, a hint, and the system's object that
// shows it (its peer, which the toolkit's implementation for the system defines).
#pragma once

#include "toolkit/Classes.h"

namespace toolkit {

class TControlPeer;

class TControl : public TObject {
public:
    // The name the window's description gives the control.
    String Name() const;
    void SetName(const String &name);
    // Moves and sizes the control, in pixels of its window.
    void SetBounds(int left, int top, int width, int height);
    // The hint that shows while the mouse rests on the control.
    void SetHint(const String &hint);
    void SetFocus();
    bool Focused() const;

    TControlPeer *ControlPeer() const { return peer_; }

protected:
    // A control shown by peer, which its window owns (peers go with their window).
    explicit TControl(TControlPeer *peer);

private:
    TControlPeer *peer_;
};

} // namespace toolkit
