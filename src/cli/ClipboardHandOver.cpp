#include "cli/ClipboardHandOver.h"

#include "StampwellVersion.h"
#include "cli/Quoting.h"
#include "clipboardmodule/ClipboardModule.h"
#include "text/ErrnoText.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace cli {

namespace {

// The module beside this executable, found from the executable's own file, never from the
// environment or a search path: what is loaded is what was installed with this program.
std::string ModulePath(int &error)
{
    char self[PATH_MAX];
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (size <= 0) {
        error = size < 0 ? errno : ENOENT;
        return {};
    }
    const std::string exe(self, std::size_t(size));
    return exe.substr(0, exe.rfind('/') + 1) + stampwell::version::ClipboardModuleFromBinDir;
}

} // namespace

int HandToClipboard(std::string_view text, bool notify, const Messenger &messenger)
{
    int error = 0;
    const std::string path = ModulePath(error);
    if (path.empty()) {
        messenger.Say("cannot find the clipboard module: /proc/self/exe: " +
                      text::ErrnoText(error));
        return 1;
    }
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto copy = module ? reinterpret_cast<StampwellCopyToClipboard *>(
                                   ::dlsym(module, stampwellCopyToClipboardSymbol))
                             : nullptr;
    if (!copy) {
        // dlerror() names the file itself at the start of most of its messages.
        const char *reason = ::dlerror();
        std::string_view why = reason ? reason : "no entry point";
        if (why.starts_with(path) && why.substr(path.size()).starts_with(": "))
            why.remove_prefix(path.size() + 2);
        messenger.Say("cannot load the clipboard module " + Quoted(path, path.size()) + ": " +
                      std::string(why));
        return 1;
    }
    char why[512] = {};
    if (copy(text.data(), text.size(), notify ? 1 : 0, why, sizeof why) != 0) {
        messenger.Say(why);
        return 1;
    }
    return 0;
}

} // namespace cli
