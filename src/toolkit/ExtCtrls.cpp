/*
 * Paints the panels' two bevels, the outer one on the whole control and the inner one inside it,
 * and shows the images' pictures, masked when transparent and sized to the picture under AutoSize;
 * every setter repaints or re-shows at once.
 */
#include "toolkit/ExtCtrls.h"

#include "toolkit/StdCtrls.h"
#include "toolkit/qt/Resources.h"

#include <QPainter>

namespace toolkit {

namespace {

// One bevel just inside rect; returns the rect inside it.
QRect DrawBevel(QPainter &painter, QRect rect, const QString &bevel, const QPalette &palette)
{
    // Nothing is drawn and nothing taken off, so an inner bevel then gets the whole rect.
    if (bevel == QLatin1String("bvNone") || rect.isEmpty())
        return rect;
    const bool lowered = bevel == QLatin1String("bvLowered");
    const QColor topLeft = lowered ? palette.color(QPalette::Dark) : palette.color(QPalette::Light);
    const QColor bottomRight =
        lowered ? palette.color(QPalette::Light) : palette.color(QPalette::Dark);
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.setPen(topLeft);
    // The top and left lines stop a pixel short, so the top-right and bottom-left corners keep the
    // bottom-right colour.
    painter.drawLine(rect.topLeft(), rect.topRight() - QPoint(rect.width() > 1 ? 1 : 0, 0));
    painter.drawLine(rect.topLeft(), rect.bottomLeft() - QPoint(0, rect.height() > 1 ? 1 : 0));
    // A 100x2 panel gives (1,1,98,0), an empty rect, so its inner bevel draws nothing.
    return rect.adjusted(1, 1, -1, -1);
}

} // namespace

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFocusPolicy(Qt::TabFocus); // reachable with the arrow keys, never by a click
}

void TPanel::SetBevelOuter(const QString &bevel)
{
    bevelOuter_ = bevel;
    update();
}

void TPanel::SetBevelInner(const QString &bevel)
{
    bevelInner_ = bevel;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect inner = DrawBevel(painter, rect(), bevelOuter_, palette());
    DrawBevel(painter, inner, bevelInner_, palette());
}

TImage::TImage(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImage::SetPicture(const QString &name)
{
    pictureName_ = name;
    picture_ = LoadPicture(name);
    // Show applies all three settings, so the setters may come in any order.
    Show();
}

void TImage::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    Show();
}

void TImage::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    Show();
}

void TImage::Show()
{
    // picture_ stays unmasked, so turning Transparent off shows the full picture again.
    setPixmap(transparent_ ? WithTransparentColor(picture_) : picture_);
    if (autoSize_ && !picture_.isNull())
        resize(picture_.deviceIndependentSize().toSize());
}

} // namespace toolkit
