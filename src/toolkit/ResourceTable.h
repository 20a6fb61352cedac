// The pictures the executable carries, each under its name. The build generates the table
// from the artwork list (resources/artwork); Resources.h finds pictures in it.
#pragma once

#include <span>

namespace toolkit {

// A picture as the text of its XPM file: XPM is C, so it is compiled in as it is.
struct TResource {
    const char *Name;
    const char *const *Xpm;
};

std::span<const TResource> ResourceTable();

} // namespace toolkit
