// Artwork that travels inside the executable, found by name.
#pragma once

#include "toolkit/Screen.h"

#include <QIcon>
#include <QPixmap>

namespace toolkit {

// The icon group NAME: every size stored as ":/artwork/NAME-<size>.xpm". A null icon
// when the executable has none by that name.
QIcon LoadIcon(const char *name);

// The picture ":/artwork/NAME.xpm"; a null pixmap when there is none.
QPixmap LoadPicture(const char *name);

// The cursor ":/artwork/NAME.xpm" with the hot spot its file gives; null when the
// executable has no cursor by that name.
HCURSOR LoadCursorA(const char *name);

} // namespace toolkit
