// How a Windows program of ours takes its command line: wmain's Unicode arguments as UTF-8, as
// everywhere else in the program (a name hashes to the same identifier as on Linux), and binary
// standard streams (the writer puts CR LF at the line ends itself, Console.cpp).
#pragma once

#include <string>
#include <vector>

namespace cli::windows {

// argv as UTF-8; the first is the name messages start with: the executable as started, without
// its folder and ".exe" (fallback when it has none).
std::vector<std::string> Utf8Arguments(int argc, wchar_t *argv[], const char *fallback);

// Standard input, output and error in binary mode.
void UseBinaryStandardStreams();

} // namespace cli::windows
