// Artwork that travels inside the executable, found by name. Every picture is built from
// the XPM text compiled into the program, so no image-format or icon-engine plugin is
// needed. A picture NAME@2x, when the executable has one, stands in for NAME on a screen
// with more than one device pixel per pixel.
#pragma once

#include "toolkit/Screen.h"

#include <QIcon>
#include <QPixmap>

namespace toolkit {

// The icon group NAME: every picture named "NAME-<size>". A null icon when the executable
// has none by that name.
QIcon LoadIcon(const char *name);

// The picture NAME; a null pixmap when there is none.
QPixmap LoadPicture(const QString &name);

// The cursor NAME with the hot spot its XPM values line gives; null when the executable
// has no cursor by that name.
HCURSOR LoadCursorA(const char *name);

} // namespace toolkit
