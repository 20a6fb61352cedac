#include "cli/CommandLine.h"

#include "StampwellVersion.h"
#include "cli/BulkOutput.h"
#include "identifiers/GuidForms.h"
#include "platform/Messages.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

namespace cli {

namespace {

using namespace std::string_literals;
using std::string_view;

constexpr string_view program = stampwell::version::ProductTitle;

// The window toolkit's standard options, which belong to the window; those with a value
// take it as the next argument or after "=".
struct ToolkitOption {
    string_view name;
    bool takesValue;
};
constexpr std::array<ToolkitOption, 17> toolkitOptions{{
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-reverse", false},
    {"-session", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-widgetcount", false},
    {"-display", true},
    {"-geometry", true},
    {"-qmljsdebugger", true},
    {"-dialogs", true},
    {"-fontengine", true},
}};

const ToolkitOption *ToolkitOptionOf(string_view arg)
{
    for (const ToolkitOption &option : toolkitOptions)
        if (arg == option.name || (option.takesValue && arg.starts_with(option.name) &&
                                   arg.substr(option.name.size()).starts_with('=')))
            return &option;
    return nullptr;
}

// The forms' names as --format takes them, "registry, plain, ...".
std::string FormNames()
{
    std::string names;
    for (const identifiers::GuidForm form : identifiers::allGuidForms)
        names += (names.empty() ? "" : ", ") + std::string(identifiers::GuidFormName(form));
    return names;
}

// Our own options, long and short.
enum class Option { Count, Format, Upper, Lower, Name, V7, Help, Version };
struct OptionEntry {
    Option option;
    string_view longName;
    char shortName;
    bool takesValue;
};
constexpr std::array<OptionEntry, 8> optionTable{{
    {Option::Count, "--count", 'n', true},
    {Option::Format, "--format", 'f', true},
    {Option::Upper, "--upper", 0, false},
    {Option::Lower, "--lower", 0, false},
    {Option::Name, "--name", 0, true},
    {Option::V7, "--v7", 0, false},
    {Option::Help, "--help", 'h', false},
    {Option::Version, "--version", 'V', false},
}};

// What the arguments ask for.
struct Request {
    BulkRequest bulk;
    bool help = false;
    bool version = false;
    bool upper = false;
    bool lower = false;
};

// Reads the command line's arguments; the first fault found is kept as the message to show.
class ArgumentReader {
public:
    ArgumentReader(int argc, const char *const argv[]) : argc_(argc), argv_(argv) {}

    void ReadAll()
    {
        for (index_ = 1; index_ < argc_; ++index_)
            ReadOne(argv_[index_]);
        if (request_.upper && request_.lower)
            Fail("--upper and --lower cannot be used together");
    }

    bool ForWindow() const { return !sawOwn_ && error_.empty(); }
    std::string Error() const
    {
        if (error_.empty() && !toolkitOption_.empty())
            return "the window's option '" + toolkitOption_ +
                   "' cannot be combined with the command line's options";
        return error_;
    }
    Request &Result() { return request_; }

private:
    void ReadOne(string_view arg)
    {
        if (const ToolkitOption *toolkit = ToolkitOptionOf(arg)) {
            if (toolkitOption_.empty())
                toolkitOption_ = std::string(toolkit->name);
            if (toolkit->takesValue && arg == toolkit->name && index_ + 1 < argc_)
                ++index_;
            return;
        }
        if (arg.starts_with("--") && arg.size() > 2)
            return ReadLong(arg);
        if (arg.starts_with('-') && arg.size() > 1 && arg != "--")
            return ReadShort(arg);
        Fail("unexpected argument '"s + std::string(arg) + "'");
    }

    void ReadLong(string_view arg)
    {
        const std::size_t equals = arg.find('=');
        const string_view name = arg.substr(0, equals);
        for (const OptionEntry &entry : optionTable) {
            if (entry.longName != name)
                continue;
            if (equals != string_view::npos && !entry.takesValue)
                return Fail("option '"s + std::string(name) + "' doesn't allow a value");
            if (equals != string_view::npos)
                return Apply(entry, arg.substr(equals + 1));
            return ApplyWithNextValue(entry);
        }
        Fail("unrecognized option '"s + std::string(arg) + "'");
    }

    void ReadShort(string_view arg)
    {
        for (const OptionEntry &entry : optionTable) {
            if (entry.shortName == 0 || arg[1] != entry.shortName)
                continue;
            if (entry.takesValue && arg.size() > 2)
                return Apply(entry, arg.substr(2));
            if (arg.size() == 2)
                return ApplyWithNextValue(entry);
        }
        Fail("unrecognized option '"s + std::string(arg) + "'");
    }

    void ApplyWithNextValue(const OptionEntry &entry)
    {
        if (!entry.takesValue)
            return Apply(entry, {});
        if (index_ + 1 >= argc_) {
            sawOwn_ = true;
            return Fail("option '"s + std::string(entry.longName) + "' requires a value");
        }
        Apply(entry, argv_[++index_]);
    }

    void Apply(const OptionEntry &entry, string_view value)
    {
        sawOwn_ = true;
        switch (entry.option) {
        case Option::Count:
            return ReadCount(value);
        case Option::Format:
            if (const auto form = identifiers::GuidFormNamed(value))
                request_.bulk.style.form = *form;
            else
                Fail("unknown form '"s + std::string(value) + "' (one of: " + FormNames() + ")");
            return;
        case Option::Upper:
            request_.upper = true;
            return;
        case Option::Lower:
            request_.lower = true;
            return;
        case Option::Name:
            if (identifiers::IsCIdentifier(value))
                request_.bulk.style.name = value;
            else
                Fail("invalid name '"s + std::string(value) + "': not a C identifier");
            return;
        case Option::V7:
            request_.bulk.timeOrdered = true;
            return;
        case Option::Help:
            request_.help = true;
            return;
        case Option::Version:
            request_.version = true;
            return;
        }
    }

    void ReadCount(string_view value)
    {
        std::uint64_t count = 0;
        const char *end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, count);
        const std::string shown = "invalid count '" + std::string(value) + "': ";
        if (value.size() > 1 && value[0] == '-' && value[1] >= '0' && value[1] <= '9')
            Fail(shown + "must not be negative");
        else if (value.empty() || stop != end ||
                 (error != std::errc() && error != std::errc::result_out_of_range))
            Fail(shown + "not a number");
        else if (error == std::errc::result_out_of_range)
            Fail(shown + "too large (at most " + std::to_string(UINT64_MAX) + ")");
        else
            request_.bulk.count = count;
    }

    void Fail(std::string message)
    {
        if (error_.empty())
            error_ = std::move(message);
    }

    int argc_;
    const char *const *argv_;
    int index_ = 1;
    bool sawOwn_ = false;
    std::string toolkitOption_;
    std::string error_;
    Request request_;
};

std::string Usage()
{
    std::string usage = "Usage: "s + std::string(program) + R"( [OPTION]...
Write new identifiers (random, version 4 UUIDs) to standard output, one per line.
Without options the window opens instead.

  -n, --count N      write N identifiers (default 1; 0 writes nothing)
  -f, --format NAME  the written form (default registry):
)";
    for (const identifiers::GuidForm form : identifiers::allGuidForms) {
        std::string name(identifiers::GuidFormName(form));
        const identifiers::GuidOctets example{0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f,
                                              0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e};
        const std::string text =
            identifiers::GuidText(example, {form, identifiers::UpperByDefault(form)});
        usage +=
            "                       " + name + std::string(10 - name.size(), ' ') + text + "\n";
    }
    usage += R"(      --upper        upper-case hex digits
      --lower        lower-case hex digits (default for all forms but registry)
      --name NAME    the name that the define form declares (a C identifier)
      --v7           time-ordered identifiers (version 7 UUIDs), increasing in the
                       order written
  -h, --help         show this help and exit
  -V, --version      show the version and exit

Exit status: 0 done, 1 a write failed or no random bytes were to be had, 2 bad input.
)";
    return usage;
}

std::string VersionText()
{
    return std::string(program) + " " + stampwell::version::ProductVersion + "\n" +
           stampwell::version::LegalCopyright + "\n";
}

std::string SystemText(platform::HResult status)
{
    std::array<char, 256> text{};
    platform::FormatMessage(status, text.data(), text.size());
    return text.data();
}

// One line on standard error, "NuveltStampwell: message".
void Complain(int fd, const std::string &message)
{
    const std::string line = std::string(program) + ": " + message + "\n";
    WriteAll(fd, line.data(), line.size());
}

// The ending of a failed write: quiet when the reader went away, as for other tools.
int WriteFailure(int fd, int error)
{
    if (error == EPIPE)
        return 141;
    Complain(fd, "write error: " + SystemText(platform::HResultFromErrno(error)));
    return 1;
}

int Perform(Request &request, Streams streams)
{
    if (request.help || request.version) {
        const std::string text = request.help ? Usage() : VersionText();
        const int error = WriteAll(streams.out, text.data(), text.size());
        return error == 0 ? 0 : WriteFailure(streams.err, error);
    }
    identifiers::GuidStyle &style = request.bulk.style;
    style.upper = request.upper || (!request.lower && identifiers::UpperByDefault(style.form));
    const BulkResult result = WriteIdentifiers(streams.out, request.bulk);
    switch (result.outcome) {
    case BulkResult::Done:
        return 0;
    case BulkResult::WriteFailed:
        return WriteFailure(streams.err, result.error);
    case BulkResult::RandomRefused:
        Complain(streams.err, "no random bytes from the kernel: " + SystemText(result.status));
        return 1;
    case BulkResult::ClockOutOfRange:
        Complain(streams.err, "the system clock is before 1970 or past the year 10889, which "
                              "a time-ordered identifier cannot hold");
        return 1;
    }
    return 1;
}

} // namespace

std::optional<int> RunIfCommandLine(int argc, const char *const argv[], Streams streams)
{
    ArgumentReader reader(argc, argv);
    reader.ReadAll();
    if (reader.ForWindow())
        return std::nullopt;
    if (const std::string error = reader.Error(); !error.empty()) {
        const std::string text = std::string(program) + ": " + error + "\nTry '" +
                                 std::string(program) + " --help' for more information.\n";
        WriteAll(streams.err, text.data(), text.size());
        return 2;
    }
    return Perform(reader.Result(), streams);
}

} // namespace cli
