// Artwork that travels inside the executable, found by name.
#pragma once

#include "toolkit/Screen.h"

namespace toolkit {

// The cursor NAME with the hot spot its picture gives; null when the executable has no
// cursor by that name.
HCURSOR LoadCursorA(const char *name);

} // namespace toolkit
