// The cursor table on Qt: cursors are QCursors, and controls follow the table's changes.
#pragma once

#include "toolkit/Screen.h"

#include <QCursor>
#include <QObject>

class QWidget;

namespace toolkit {

class TCursorPeer : public QCursor {
public:
    using QCursor::QCursor;
};

class TScreenPeer : public QObject {
    Q_OBJECT
signals:
    void CursorChanged(int index);
};

// The cursor screen stores under index; the default arrow when there is none.
QCursor CursorOf(const TScreen &screen, int index);

// Makes control show the cursor screen stores under index, now and after every change.
void AttachCursor(TScreen &screen, QWidget *control, int index);

} // namespace toolkit
