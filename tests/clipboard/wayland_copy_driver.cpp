// Puts its standard input on the Wayland clipboard and serves it, as the background process of
// `stampwell --copy` does: says "ready" once the clipboard is ours and "replaced" when another
// program has taken it. Exits 1 with the reason when no clipboard can be reached, 2 when
// taking it failed.

#include "clipboard/Clipboard.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main()
{
    std::signal(SIGPIPE, SIG_IGN); // as the background process does: a reader may go away
    const std::string text{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
    std::string why;
    const std::unique_ptr<clipboard::Owner> owner = clipboard::ConnectWayland(why);
    if (!owner) {
        std::cerr << why << '\n';
        return 1;
    }
    try {
        owner->Take(text);
    } catch (const clipboard::ClipboardError &error) {
        std::cerr << error.what() << '\n';
        return 2;
    }
    std::cout << "ready" << std::endl;
    owner->ServeUntilReplaced();
    std::cout << "replaced" << std::endl;
    return 0;
}
