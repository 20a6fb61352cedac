// Copies its argument (or, with --file, a file's contents) to the clipboard the way the
// command line's --copy does, and writes the same text to standard output.
#include "clipboard/Clipboard.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv)
{
    std::string text;
    if (argc == 3 && std::strcmp(argv[1], "--file") == 0) {
        std::ifstream file(argv[2], std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        if (!file) {
            std::fprintf(stderr, "copy_driver: cannot read %s\n", argv[2]);
            return 2;
        }
        text = contents.str();
    } else if (argc == 2) {
        text = argv[1];
    } else {
        std::fprintf(stderr, "usage: copy_driver TEXT | copy_driver --file PATH\n");
        return 2;
    }
    try {
        clipboard::CopyToClipboard(text);
    } catch (const clipboard::ClipboardError &error) {
        std::fprintf(stderr, "copy_driver: %s\n", error.what());
        return 1;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
