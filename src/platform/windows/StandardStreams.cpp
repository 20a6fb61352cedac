// OccupyClosedStandardStreams (StandardStreams.h) on Windows: a standard stream the parent
// left without a handle gets NUL, opened the wrong way round, as /dev/null on Linux.
#include "platform/StandardStreams.h"

#include <fcntl.h>
#include <io.h>

namespace platform {

void OccupyClosedStandardStreams()
{
    for (int stream = 0; stream <= 2; ++stream) {
        if (::_get_osfhandle(stream) >= 0)
            continue;
        const int nul = ::_open("NUL", (stream == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
        if (nul >= 0 && nul != stream) {
            ::_dup2(nul, stream);
            ::_close(nul);
        }
    }
}

} // namespace platform
