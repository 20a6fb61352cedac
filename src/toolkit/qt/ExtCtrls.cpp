/*
 * Paints bevelled panels and shows pictures for the panel and image controls. A panel draws its
 * outer bevel on its full rect and its inner bevel on the rect left inside it. Any change to an
 * image's properties shows its loaded picture again.
 */
#include "toolkit/qt/ExtCtrls.h"

#include "toolkit/qt/Resources.h"
#include "toolkit/qt/StdCtrls.h"

#include <QPainter>

namespace toolkit {

namespace {

// One bevel just inside rect; returns the rect inside it.
QRect DrawBevel(QPainter &painter, QRect rect, const QString &bevel, const QPalette &palette)
{
    if (bevel == QLatin1String("bvNone") || rect.isEmpty())
        return rect;
    const bool lowered = bevel == QLatin1String("bvLowered");
    const QColor topLeft = lowered ? palette.color(QPalette::Dark) : palette.color(QPalette::Light);
    const QColor bottomRight =
        lowered ? palette.color(QPalette::Light) : palette.color(QPalette::Dark);
    // Bottom and right edges are drawn first in the bottom-right colour.
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.setPen(topLeft);
    // The top line stops one pixel short of the right edge and the left line one short of the
    // bottom, so those corners keep the bottom-right colour.
    painter.drawLine(rect.topLeft(), rect.topRight() - QPoint(rect.width() > 1 ? 1 : 0, 0));
    painter.drawLine(rect.topLeft(), rect.bottomLeft() - QPoint(0, rect.height() > 1 ? 1 : 0));
    // A 10x2 rect leaves an empty 8x0 rect, so a 2-pixel panel's inner bevel is skipped.
    return rect.adjusted(1, 1, -1, -1);
}

} // namespace

TPanelPeer::TPanelPeer(QWidget *parent) : QFrame(parent)
{
    setFocusPolicy(Qt::TabFocus); // reachable with the arrow keys, never by a click
}

void TPanelPeer::SetBevelOuter(const QString &bevel)
{
    bevelOuter_ = bevel;
    update();
}

void TPanelPeer::SetBevelInner(const QString &bevel)
{
    bevelInner_ = bevel;
    update();
}

void TPanelPeer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect inner = DrawBevel(painter, rect(), bevelOuter_, palette());
    DrawBevel(painter, inner, bevelInner_, palette());
}

TImagePeer::TImagePeer(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TImagePeer::SetPicture(const QString &name)
{
    pictureName_ = name;
    picture_ = LoadPicture(name);
    Show();
}

void TImagePeer::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    Show();
}

void TImagePeer::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    Show();
}

void TImagePeer::Show()
{
    // Transparency is applied only to what is shown, so turning Transparent off shows picture_
    // unchanged again.
    setPixmap(transparent_ ? WithTransparentColor(picture_) : picture_);
    // A null picture leaves the size alone.
    if (autoSize_ && !picture_.isNull())
        resize(picture_.deviceIndependentSize().toSize());
}

TPanel::TPanel(TPanelPeer *peer) : TControl(peer) {}

TPanelPeer *TPanel::Peer() const
{
    // The constructor hands TControl a TPanelPeer, which this cast relies on.
    return static_cast<TPanelPeer *>(ControlPeer());
}

TImage::TImage(TImagePeer *peer) : TControl(peer) {}

TImagePeer *TImage::Peer() const
{
    return static_cast<TImagePeer *>(ControlPeer());
}

} // namespace toolkit
