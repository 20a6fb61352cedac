// The executable's artwork as Qt's pictures. Every picture is built from the XPM text compiled
// into the program, so no image-format or icon-engine plugin is needed. A picture NAME@2x,
// when the executable has one, stands in for NAME on a screen with more than one device pixel
// per pixel.
#pragma once

#include "toolkit/Resources.h"

#include <QIcon>
#include <QPixmap>

namespace toolkit {

// The icon group NAME: every picture named "NAME-<size>". A null icon when the executable
// has none by that name.
QIcon LoadIcon(const char *name);

// The picture NAME; a null pixmap when there is none.
QPixmap LoadPicture(const QString &name);

// Its pixels of the colour of its bottom-left pixel made transparent.
QPixmap WithTransparentColor(const QPixmap &picture);

} // namespace toolkit
