#include "cli/BulkOutput.h"

#include "cli/Output.h"
#include "platform/TimeOrdered.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

// Output leaves in writes of at least this size (unless it is all there is).
constexpr std::size_t writeSize = 64 * 1024;

} // namespace

BulkResult WriteIdentifiers(int fd, const BulkRequest &request)
{
    const std::size_t lineLength = platform::GuidTextLength(request.style) + 1;
    const std::size_t drawLines = idsPerDraw * lineLength;
    std::vector<char> buffer(std::max(writeSize, drawLines) + drawLines);
    std::array<std::uint8_t, idsPerDraw * 16> octets;
    platform::TimeOrderedGuids timeOrdered;

    BulkResult result;
    char *out = buffer.data();
    const auto flush = [&] {
        const int error = WriteAll(fd, buffer.data(), std::size_t(out - buffer.data()));
        out = buffer.data();
        if (error != 0)
            result = {BulkResult::WriteFailed, error};
        return error == 0;
    };

    for (std::uint64_t left = request.count; left > 0;) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(left, idsPerDraw));
        const platform::HResult status = request.timeOrdered
                                             ? timeOrdered.Create(octets.data(), count)
                                             : platform::CreateGuidOctets(octets.data(), count);
        if (platform::Failed(status)) {
            // What was made before is sound: it goes out before the refusal is reported.
            if (flush())
                result = {BulkResult::RandomRefused, 0, status};
            return result;
        }
        out = platform::WriteGuidLines(out, octets.data(), count, request.style);
        left -= count;
        if (std::size_t(out - buffer.data()) >= writeSize && !flush())
            return result;
    }
    flush();
    return result;
}

} // namespace cli
