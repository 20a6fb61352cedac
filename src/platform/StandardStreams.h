// Descriptors 0, 1 and 2 as a program of ours finds them when it starts.
#pragma once

namespace platform {

// A parent may start us with standard input, output or error closed (`stampwell >&-`); the
// next file the program opens would then take that number, and what is meant for the user
// would go into it (or come out of it). Each closed one gets /dev/null, opened the wrong way
// round (standard input for writing, output and error for reading), so that no file of ours
// lands there while using the stream still fails as on a closed descriptor (EBADF): a closed
// standard output stays a write error. Call it first thing in main.
void OccupyClosedStandardStreams();

} // namespace platform
