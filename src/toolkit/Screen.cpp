#include "toolkit/Screen.h"

#include <QPointer>
#include <QWidget>

namespace toolkit {

TScreen::TScreen()
{
    cursors_[crHandPoint] = std::make_shared<const QCursor>(Qt::PointingHandCursor);
}

QCursor TScreen::Cursor(int index) const
{
    const auto entry = cursors_.find(index);
    return entry != cursors_.end() ? *entry->second : QCursor(Qt::ArrowCursor);
}

void TScreen::SetCursor(int index, HCURSOR cursor)
{
    const auto entry = cursors_.find(index);
    if (entry != cursors_.end() && entry->second == cursor)
        return;
    if (cursor)
        cursors_[index] = std::move(cursor);
    else if (entry != cursors_.end())
        cursors_.erase(entry);
    emit CursorChanged(index);
}

void TScreen::Attach(QWidget *control, int index)
{
    control->setCursor(Cursor(index));
    connect(this, &TScreen::CursorChanged, control, [this, control, index](int changed) {
        if (changed == index)
            control->setCursor(Cursor(index));
    });
}

TScreen &Screen()
{
    static TScreen screen;
    return screen;
}

} // namespace toolkit
