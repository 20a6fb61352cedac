// The command line's own options, read with getopt_long as GNU tools read theirs (unambiguous
// abbreviations of long options, "--" to end them, "--opt=value", glued short values), into
// one request; or the one line that says what is wrong with them.
#pragma once

#include "cli/BulkOutput.h"
#include "identifiers/GuidForms.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The form written when none is chosen: the one uuidgen, Python and most languages write.
inline constexpr identifiers::GuidForm defaultForm = identifiers::GuidForm::Plain;

struct Request {
    enum Job { Generate, Inspect, Convert, Extract, Rewrite, Help, Version } job = Generate;
    Kind kind = Kind::Random;
    std::uint64_t count = 1;
    identifiers::GuidStyle style{defaultForm}; // form, case, and the symbol declared
    identifiers::GuidOctets nameSpace{};       // for Md5 and Sha1
    std::string name;                          // for Md5 and Sha1: the octets hashed
    bool json = false;                         // for Inspect
    bool copy = false;                         // for Generate: also onto the clipboard
    bool notify = false;                       // with copy: a desktop notification says so
    std::vector<std::string_view> ids; // for Inspect and Convert: none means standard input;
                                       // for Extract and Rewrite: the files ("-", or
                                       // none: standard input)
};

struct ParseResult {
    Request request;
    std::string error; // empty when the options are sound
};

// The most --copy puts on the clipboard at once, in identifiers and in bytes of text (a long
// --symbol makes long lines): a clipboard is for pasting, and the text is held in memory until
// something else is copied.
inline constexpr std::uint64_t maxCopiedCount = 1000000;
inline constexpr std::uint64_t maxCopiedMebibytes = 128;
inline constexpr std::uint64_t maxCopiedBytes = maxCopiedMebibytes << 20;

// Reads args (the arguments after the program's name; they must outlive the request, whose
// strings point into them).
ParseResult ParseOptions(const std::vector<const char *> &args);

// Whether "--" + name (name possibly followed by "=value") is one of our long options or an
// abbreviation of one or more of them: such an argument is ours, never the window toolkit's.
bool ClaimsLongOption(std::string_view name);

// Whether arg is one of our options whose value is the next argument ("-N", "-sN", "--name"),
// so that the next argument is a value, whatever it looks like.
bool TakesNextArgument(std::string_view arg);

} // namespace cli
