#include "platform/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void OccupyClosedStandardStreams()
{
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number: this one, as those below it are open by now.
        const int devNull = ::open("/dev/null", stream == 0 ? O_WRONLY : O_RDONLY);
        if (devNull >= 0 && devNull != stream) {
            ::dup2(devNull, stream);
            ::close(devNull);
        }
    }
}

} // namespace platform
