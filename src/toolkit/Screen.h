// The screen's cursor table: which cursor each cursor number shows. Controls name a cursor
// number in their description ("Cursor"); replacing a table entry changes what every such
// control shows from then on.
#pragma once

#include <QCursor>
#include <QObject>
#include <map>
#include <memory>

namespace toolkit {

// A loaded cursor. The table keeps it alive while it is stored there.
using HCURSOR = std::shared_ptr<const QCursor>;

constexpr int crHandPoint = -21;

class TScreen : public QObject {
    Q_OBJECT
public:
    TScreen();

    // The cursor stored under index; the default arrow when there is none.
    QCursor Cursor(int index) const;

    // Stores cursor under index and releases the one stored there before, unless it is
    // that very cursor. A null cursor stores nothing: the entry is removed.
    void SetCursor(int index, HCURSOR cursor);

    // Makes control show the cursor stored under index, now and after every change.
    void Attach(QWidget *control, int index);

signals:
    void CursorChanged(int index);

private:
    std::map<int, HCURSOR> cursors_;
};

// The screen of this process, made on first use.
TScreen &Screen();

} // namespace toolkit
