#include "cli/ClipboardHandOver.h"

#include "StampwellVersion.h"
#include "cli/Quoting.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace cli {

namespace {

// The helper beside this executable, found from the executable's own file, never from the
// environment or PATH: what runs is what was installed with this program.
std::string HelperPath(int &error)
{
    char self[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        error = size < 0 ? errno : ENOENT;
        return {};
    }
    const std::string exe(self, std::size_t(size));
    return exe.substr(0, exe.rfind('/') + 1) + stampwell::version::ClipboardHelperFromBinDir;
}

} // namespace

int HandToClipboard(int textFd, bool notify, const Messenger &messenger)
{
    int error = 0;
    const std::string helper = HelperPath(error);
    if (helper.empty()) {
        messenger.Say("cannot find the clipboard helper: /proc/self/exe: " +
                      std::string(std::strerror(error)));
        return 1;
    }
    if (::lseek(textFd, 0, SEEK_SET) != 0 || ::dup2(textFd, 0) != 0) {
        messenger.Say("cannot hand the text to the clipboard helper: " +
                      std::string(std::strerror(errno)));
        return 1;
    }
    const std::string program(messenger.Program());
    const char *argv[] = {helper.c_str(), program.c_str(), notify ? "--notify" : nullptr, nullptr};
    ::execv(helper.c_str(), const_cast<char *const *>(argv));
    messenger.Say("cannot start the clipboard helper " + Quoted(helper) + ": " +
                  std::string(std::strerror(errno)));
    return 1;
}

} // namespace cli
