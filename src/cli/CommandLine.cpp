/*
 * Runs the command line and maps what it does to an exit status. Arguments are first split into
 * the window toolkit's options and the program's own. Run refuses any toolkit option, while
 * RunIfCommandLine returns nullopt to open the window when there are no own arguments. Own
 * arguments are parsed into a Request and dispatched to help, version, convert, inspect, text
 * search or generation. Generation turns the Request into a BulkRequest and maps the BulkResult to
 * messages and statuses. With --copy on non-Windows systems, the output goes first to an in-memory
 * file. From there it is copied to standard output and then handed to the clipboard module.
 */
#include "cli/CommandLine.h"

#include "StampwellVersion.h"
#include "cli/BulkOutput.h"
#include "cli/ClipboardHandOver.h"
#include "cli/ListJobs.h"
#include "cli/Options.h"
#include "cli/Quoting.h"
#include "cli/ToolkitOptions.h"
#include "identifiers/NameBased.h"
#include "identifiers/Special.h"
#include "platform/Messages.h"
#include "platform/ProgramName.h"
#include "text/ErrnoText.h"

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>
#ifdef _WIN32
#include "cli/windows/CopyJob.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

using namespace std::string_literals;
using std::string_view;

constexpr string_view product = stampwell::version::ProductTitle;

// The name messages start with.
std::string ProgramName(int argc, const char *const argv[])
{
    // When argc is 0 there is no argv[0], and the fallback name is used.
    return platform::ProgramName(argc > 0 ? argv[0] : nullptr, "stampwell");
}

// The arguments split into the toolkit's (with their values) and the command line's.
struct Split {
    // The program's own arguments, in order, each option kept with its value.
    std::vector<const char *> own;
    // Only the first toolkit option is kept, for the message that names it.
    std::string_view firstToolkit; // as typed, without a value after "="
};

// After "--" every argument is the program's own. An own option that takes a value keeps the next
// argument with it, so "--symbol -display" leaves "-display" as the symbol. A toolkit option
// written without "=" that takes a value swallows the next argument. "-style=fusion" is recorded
// as "-style".
Split SplitArguments(int argc, const char *const argv[])
{
    Split split;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const string_view arg = argv[i];
        const ToolkitOption *toolkit = optionsEnded ? nullptr : ToolkitOptionOf(arg);
        if (toolkit == nullptr) {
            split.own.push_back(argv[i]);
            if (!optionsEnded && TakesNextArgument(arg) && i + 1 < argc)
                split.own.push_back(argv[++i]);
            optionsEnded = optionsEnded || arg == "--";
            continue;
        }
        if (split.firstToolkit.empty())
            split.firstToolkit = arg.substr(0, arg.find('='));
        if (toolkit->takesValue && arg.find('=') == string_view::npos && i + 1 < argc)
            ++i;
    }
    return split;
}

// The window's part of NuveltStampwell's usage: what it does without the command line's options.
constexpr string_view windowUsage =
    R"(Without options, or with only Qt's, open the window: each press of New writes a
new random identifier, in the registry form, as a line of the memo.

The window's keys:
  Alt+N                 New, from anywhere (also from the memo)
  Alt+A, Alt+C          About, Close
  N, A, C               with a button focused: New, About, Close
  Ctrl+C                with nothing selected: copy the newest identifier, as
                          it is written (with a selection: the selection)
  Enter, Esc            press the focused button; close the window
  Tab, Shift+Tab        move between the buttons and the memo (also the arrows)
  Shift+F10, Menu       the memo's menu, with Copy Identifier As (any form)

Qt's options, such as -platform NAME, -style STYLE, -display DISPLAY,
-geometry WxH+X+Y or -reverse, go to the window; they cannot be mixed with
the command line's options.

With the command line's options it runs as stampwell, without a window:
)";

// Only the window program's usage names QT-OPTION and adds windowUsage; stampwell's leaves both
// out.
std::string Usage(string_view program, bool window)
{
    const std::string name(program);
    std::string usage = "Usage: " + name + (window ? " [QT-OPTION]...\n  or:  " + name : "") +
                        R"( [OPTION]...
  or:  )" + name + R"( --inspect [--json] [ID]...
  or:  )" + name + R"( --convert [-f FORM] [--upper|--lower] [ID]...
  or:  )" + name + R"( --extract|--rewrite [-f FORM] [--upper|--lower] [FILE]...
)";
    if (window)
        usage += windowUsage;
    usage += R"(Write new identifiers (UUIDs, GUIDs) to standard output, one per line, or read
identifiers back: the IDs given, else those on standard input (blank-separated).

Which identifiers (one of):
  -r, --random          random, version 4 (the default)
  -7, --time-v7         Unix time in ms, then random bits: version 7, increasing
                          in the order written (also --v7)
  -6, --time-v6         time-based, version 6 (Gregorian time, a clock sequence
                          and a random node id; sorts by time)
  -t, --time            time-based, version 1 (the same, in RFC 4122's order)
  -m, --md5             name-based, version 3 (MD5): needs -n and -N
  -s, --sha1            name-based, version 5 (SHA-1): needs -n and -N
      --nil             the nil identifier, all zeros
      --max             the max identifier, all ones
  -n, --namespace NS    the name's namespace: @dns, @url, @oid, @x500, or an
                          identifier in any form
  -N, --name NAME       the name (its bytes as given)
  -x, --hex             NAME is hex digits, two to a byte
  -C, --count N         write N identifiers (default 1; 0 writes nothing; a
                          name makes one)

How they are written:
)";
    const std::string defaultName(identifiers::GuidFormName(defaultForm));
    usage += "  -f, --format FORM     the written form (default " + defaultName + "), any case:\n";
    // These fixed octets give every form's example line the same value.
    const identifiers::GuidOctets example{0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f,
                                          0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e};
    for (const identifiers::GuidForm form : identifiers::allGuidForms) {
        const std::string formName(identifiers::GuidFormName(form));
        std::string text =
            identifiers::GuidText(example, {form, identifiers::UpperByDefault(form)});
        // The C and define forms are cut where the ninth octet begins and end in "...", so the
        // line stays short.
        if (form == identifiers::GuidForm::C || form == identifiers::GuidForm::Define)
            text = text.substr(0, text.find("0xa1")) + "...";
        // Form names are padded to a 10-column field, so no name may be longer than 10 characters.
        usage += "        " + formName + std::string(10 - formName.size(), ' ') + text + "\n";
    }
    // The copy limits are written from maxCopiedCount and maxCopiedMebibytes, so the help follows
    // them.
    usage += R"(      --upper           upper-case hex digits
      --lower           lower-case hex digits (the default but for registry)
      --symbol NAME     the name that the define form declares, and the c form
                          as a constant (a C identifier); several identifiers
                          declare NAME_1, NAME_2, ...

Reading identifiers back:
      --inspect         one line each, tab-separated: as given, variant,
                          version, kind, and the time of versions 1, 6, 7 (UTC)
      --json            --inspect's lines as one JSON document: objects with
                          the same members, null where there is no value
      --convert         write each again in the form and case chosen

Finding identifiers in text (the FILEs, else standard input; - for it):
      --extract         write every identifier found, one per line, in the form
                          and case chosen
      --rewrite         write the text with every identifier found written
                          again in the form and case chosen, all else as it was
  Identifiers count as whole words (grep -w); 32 hex digits alone only on a line
  of their own, as elsewhere they are as often an MD5 sum.

Onto the desktop's clipboard:
      --copy            put what is written on the clipboard too (one identifier
                          without its line end; at most )" +
             std::to_string(maxCopiedCount) + R"( identifiers and
                          )" +
             std::to_string(maxCopiedMebibytes) + R"( MiB of text); exit once it is there
      --notify          with --copy: a desktop notification says it was copied

  -h, --help            show this help and exit
  -V, --version         show the version and exit

Exit status: 0 done; 1 a write failed, no random bytes, a clock no identifier
can hold, an entry that is no identifier, a file that cannot be read, or no
clipboard to reach; 2 bad input.
)";
    return usage;
}

std::string VersionText()
{
    return std::string(product) + " " + stampwell::version::ProductVersion + "\n" +
           stampwell::version::LegalCopyright + "\n";
}

std::string SystemText(platform::HResult status)
{
    // The array is zero-filled, so data() reads as a C string up to its first NUL.
    std::array<char, 256> text{};
    platform::FormatMessage(status, text.data(), text.size());
    return text.data();
}

// Any write error goes through WriteFailure, as it does for generated output.
int WriteText(const std::string &text, Streams streams, const Messenger &messenger)
{
    const int error = WriteAll(streams.out, text.data(), text.size());
    return error == 0 ? 0 : WriteFailure(error, messenger);
}

// Name-based, nil and max identifiers are worked out once, here. WriteIdentifiers only repeats
// them, up to request.count. The other kinds leave fixed empty.
int Generate(const Request &request, Streams streams, const Messenger &messenger)
{
    BulkRequest bulk;
    bulk.count = request.count;
    bulk.style = request.style;
    bulk.kind = request.kind;
    switch (request.kind) {
    case Kind::Nil:
        bulk.fixed = identifiers::nilGuid;
        break;
    case Kind::Max:
        bulk.fixed = identifiers::maxGuid;
        break;
    case Kind::Md5:
    case Kind::Sha1:
        bulk.fixed = identifiers::NameBasedGuid(
            request.kind == Kind::Md5 ? identifiers::NameHash::Md5 : identifiers::NameHash::Sha1,
            request.nameSpace, request.name);
        break;
    default:
        break;
    }
    const BulkResult result = WriteIdentifiers(streams.out, bulk);
    // Each refusal is reported as one line with status 1. A failed write is left to WriteFailure.
    switch (result.outcome) {
    case BulkResult::Done:
        return 0;
    case BulkResult::WriteFailed:
        return WriteFailure(result.error, messenger);
    case BulkResult::RandomRefused:
        messenger.Say("no random bytes from the kernel: " + SystemText(result.status));
        return 1;
    case BulkResult::ClockOutOfRange:
        // The message depends on the kind, because version 7 and the Gregorian time-based versions
        // can hold different ranges of time.
        messenger.Say(request.kind == Kind::TimeV7
                          ? "the system clock reads a time before 1970 or past the year 10889, "
                            "which a version 7 identifier cannot hold"
                          : "the system clock reads a time before 1582 or past the year 5236, "
                            "which a time-based identifier cannot hold");
        return 1;
    }
    // Reached only for an outcome outside the switch.
    return 1;
}

#ifdef _WIN32
// On Windows the copy job gets Generate as a callback, so it makes the text in the same way.
int GenerateAndCopy(const Request &request, Streams streams, const Messenger &messenger)
{
    return windows::GenerateAndCopy(request, streams, messenger, &Generate);
}
#else
// Writes what textFd holds, from its start, to fd. 0, or the errno of the read or write that
// failed.
int CopyOut(int textFd, int fd)
{
    // pread reads at its own offset, so the file position, left at the end by Generate's writes,
    // does not matter. An interrupted read is retried, and a read of 0 ends the copy.
    std::array<char, blockSize> block;
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(textFd, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? 0 : errno;
        if (const int error = WriteAll(fd, block.data(), std::size_t(got)); error != 0)
            return error;
        at += got;
    }
}

// --copy: the identifiers are made into memory, written to standard output from there, and
// then the same text (one identifier without its line end) goes to the clipboard.
int GenerateAndCopy(const Request &request, Streams streams, const Messenger &messenger)
{
    // The text is held in an anonymous memory file, so it can be written like standard output and
    // mapped for the clipboard afterwards.
    const int text = ::memfd_create("stampwell-copy", MFD_CLOEXEC);
    if (text < 0) {
        messenger.Say("cannot hold the text for the clipboard: " + text::ErrnoText(errno));
        return 1;
    }
    // Only the output descriptor is changed, so messages still go to the real error stream.
    Streams toMemory = streams;
    toMemory.out = text;
    // Its status is kept until the text made so far is written out.
    const int made = Generate(request, toMemory, messenger);
    // What was made is written as it would be without --copy, even when making stopped short.
    if (const int error = CopyOut(text, streams.out); error != 0) {
        ::close(text);
        return WriteFailure(error, messenger);
    }
    // Seeking to the end gives the size of the text written.
    const off_t size = ::lseek(text, 0, SEEK_END);
    // Generate has already reported any failure, and count 0 leaves nothing to copy. Either way
    // the clipboard is not touched.
    if (made != 0 || size <= 0) { // a failure, said; or --count 0: the clipboard is left be
        ::close(text);
        return made;
    }
    // The descriptor can be closed right after mapping, because the mapping stays valid on its
    // own.
    const void *mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE, text, 0);
    ::close(text);
    if (mapped == MAP_FAILED) {
        messenger.Say("cannot hold the text for the clipboard: " + text::ErrnoText(errno));
        return 1;
    }
    std::string_view copied(static_cast<const char *>(mapped), std::size_t(size));
    // A single identifier goes to the clipboard without its line end. For example, a 39-byte
    // registry line becomes its 38 characters.
    if (request.count == 1 && copied.ends_with('\n'))
        copied.remove_suffix(1);
    // The output is complete: let go of it, so that a reader of it (`id=$(...)`) sees its end
    // while the clipboard and a notification are still being seen to.
    if (const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC); devNull >= 0) {
        ::dup2(devNull, streams.out);
        ::close(devNull);
    }
    // The mapping is unmapped only after the clipboard module has taken the text, since copied
    // points into it.
    const int status = HandToClipboard(copied, request.notify, messenger);
    ::munmap(const_cast<void *>(mapped), std::size_t(size));
    return status;
}
#endif

// A one-line fault, a pointer to --help, and status 2, for every kind of bad input.
int BadInput(const std::string &message, const Messenger &messenger)
{
    messenger.Say(message);
    messenger.Tell("Try '"s + std::string(messenger.Program()) + " --help' for more information.");
    return 2;
}

// window: NuveltStampwell, whose usage also tells what it does without these options.
int RunOwn(const std::vector<const char *> &args, Streams streams, const Messenger &messenger,
           bool window)
{
    // Parse errors are reported before any job runs, so bad options never write output.
    const ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty())
        return BadInput(parsed.error, messenger);
    const Request &request = parsed.request;
    switch (request.job) {
    case Request::Help:
        return WriteText(Usage(messenger.Program(), window), streams, messenger);
    case Request::Version:
        return WriteText(VersionText(), streams, messenger);
    case Request::Convert:
        return ConvertIdentifiers(request, streams, messenger);
    case Request::Inspect:
        return InspectIdentifiers(request, streams, messenger);
    case Request::Extract:
    case Request::Rewrite:
        return SearchText(request, streams, messenger);
    case Request::Generate:
        // --copy changes only generation; the other jobs ignore it.
        return request.copy ? GenerateAndCopy(request, streams, messenger)
                            : Generate(request, streams, messenger);
    }
    // Reached only for a job outside the switch.
    return 1;
}

} // namespace

// For stampwell, any toolkit option is an error, even when own options come with it. The first one
// is named.
int Run(int argc, const char *const argv[], Streams streams)
{
    const Messenger messenger(ProgramName(argc, argv), streams.err);
    const Split split = SplitArguments(argc, argv);
    if (split.firstToolkit.empty())
        return RunOwn(split.own, streams, messenger, false);
    // This program has no window: a window's option is a mistake, named as such.
    return BadInput(Quoted(split.firstToolkit) + " is an option of the window (" +
                        std::string(product) + "); " + std::string(messenger.Program()) +
                        " has no window",
                    messenger);
}

// With no own arguments (none at all, or only toolkit options and their values) the window opens.
// Own arguments alone run as the command line, with the window program's usage.
std::optional<int> RunIfCommandLine(int argc, const char *const argv[], Streams streams)
{
    const Split split = SplitArguments(argc, argv);
    if (split.own.empty())
        return std::nullopt;
    const Messenger messenger(ProgramName(argc, argv), streams.err);
    if (split.firstToolkit.empty())
        return RunOwn(split.own, streams, messenger, true);
    // Mixed: the command line's own faults first, then the mixing itself.
    if (const ParseResult parsed = ParseOptions(split.own); !parsed.error.empty())
        return BadInput(parsed.error, messenger);
    return BadInput("the window's option " + Quoted(split.firstToolkit) +
                        " cannot be combined with the command line's options",
                    messenger);
}

} // namespace cli
