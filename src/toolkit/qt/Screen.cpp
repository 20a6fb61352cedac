/*
 * Keeps the Qt side of the cursor table. The table starts with Qt's pointing hand under
 * crHandPoint. Each change is emitted as a signal from the peer, and attached controls re-read
 * their cursor when their index changes.
 */
#include "toolkit/Screen.h"

#include "toolkit/qt/Screen.h"

#include <QWidget>

namespace toolkit {

TScreen::TScreen() : peer_(std::make_unique<TScreenPeer>())
{
    cursors_[crHandPoint] = std::make_shared<const TCursorPeer>(Qt::PointingHandCursor);
}

TScreen::~TScreen() = default;

void TScreen::CursorChanged(int index)
{
    emit peer_->CursorChanged(index);
}

QCursor CursorOf(const TScreen &screen, int index)
{
    const HCURSOR cursor = screen.Cursor(index);
    return cursor ? QCursor(*cursor) : QCursor(Qt::ArrowCursor);
}

void AttachCursor(TScreen &screen, QWidget *control, int index)
{
    control->setCursor(CursorOf(screen, index));
    // The connection's context is control, so it ends with the control. screen is captured by
    // reference and must outlive the control.
    QObject::connect(screen.Peer(), &TScreenPeer::CursorChanged, control,
                     [&screen, control, index](int changed) {
                         if (changed == index)
                             control->setCursor(CursorOf(screen, index));
                     });
}

} // namespace toolkit
