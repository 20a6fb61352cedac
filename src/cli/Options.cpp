#include "cli/Options.h"

#include "cli/Quoting.h"
#include "identifiers/Characters.h"
#include "identifiers/GuidReader.h"
#include "identifiers/NameBased.h"

#include <array>
#include <charconv>
#include <cstring>
#include <getopt.h>
#include <optional>

namespace cli {

namespace {

using namespace std::string_literals;
using std::string_view;

// Values for the long options that have no letter.
enum : int {
    optNil = 256,
    optMax,
    optUpper,
    optLower,
    optSymbol,
    optInspect,
    optJson,
    optConvert,
    optCopy,
    optNotify,
    optExtract,
    optRewrite,
};

constexpr std::array<option, 27> longOptions{{
    {"random", no_argument, nullptr, 'r'},
    {"time-v7", no_argument, nullptr, '7'},
    {"v7", no_argument, nullptr, '7'},
    {"time-v6", no_argument, nullptr, '6'},
    {"time", no_argument, nullptr, 't'},
    {"md5", no_argument, nullptr, 'm'},
    {"sha1", no_argument, nullptr, 's'},
    {"namespace", required_argument, nullptr, 'n'},
    {"name", required_argument, nullptr, 'N'},
    {"hex", no_argument, nullptr, 'x'},
    {"nil", no_argument, nullptr, optNil},
    {"max", no_argument, nullptr, optMax},
    {"count", required_argument, nullptr, 'C'},
    {"format", required_argument, nullptr, 'f'},
    {"upper", no_argument, nullptr, optUpper},
    {"lower", no_argument, nullptr, optLower},
    {"symbol", required_argument, nullptr, optSymbol},
    {"inspect", no_argument, nullptr, optInspect},
    {"json", no_argument, nullptr, optJson},
    {"convert", no_argument, nullptr, optConvert},
    {"extract", no_argument, nullptr, optExtract},
    {"rewrite", no_argument, nullptr, optRewrite},
    {"copy", no_argument, nullptr, optCopy},
    {"notify", no_argument, nullptr, optNotify},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};
// ':' first: a missing value is reported as ':' rather than '?', so it gets its own message.
constexpr char shortOptions[] = ":r76tmsn:N:xC:f:hV";

// The name by which messages call an option: its first long name.
string_view OptionName(int value)
{
    for (const option &entry : longOptions)
        if (entry.name != nullptr && entry.val == value)
            return entry.name;
    return {};
}

std::string Dashed(int value)
{
    return "--"s + std::string(OptionName(value));
}

// The long options that "--" + typed (up to any "=") abbreviates, or names exactly (then alone).
std::vector<const option *> LongMatches(string_view typed)
{
    typed = typed.substr(0, typed.find('='));
    std::vector<const option *> matches;
    for (const option &entry : longOptions) {
        if (entry.name == nullptr)
            continue;
        const string_view name = entry.name;
        if (name == typed)
            return {&entry};
        if (!typed.empty() && name.starts_with(typed))
            matches.push_back(&entry);
    }
    return matches;
}

std::string FormNames()
{
    std::string names;
    for (const identifiers::GuidForm form : identifiers::allGuidForms)
        names += (names.empty() ? "" : ", ") + std::string(identifiers::GuidFormName(form));
    return names;
}

// What a run does, as far as the options care: the job, and for new identifiers whether they
// are made from a name. A new job gets a bit of its own (and its case in Parser::CurrentRun),
// and joins the groups below whose options it takes: a job that writes identifiers in a chosen
// form joins `writing`, one that reads what follows the options `readingArguments`. The
// options that make identifiers go with `making` alone, so every job that reads refuses them.
enum Run : unsigned {
    MakeMany = 1u << 0,   // new identifiers: random, time-based, nil, max
    MakeByName = 1u << 1, // one identifier from a namespace and a name: --md5, --sha1
    Inspect = 1u << 2,    // --inspect
    Convert = 1u << 3,    // --convert
    Extract = 1u << 4,    // --extract
    Rewrite = 1u << 5,    // --rewrite
};
constexpr unsigned making = MakeMany | MakeByName;
// The jobs that write identifiers in a form and case of the user's choosing.
constexpr unsigned writing = making | Convert | Extract | Rewrite;
// The jobs that may name what they declare: --rewrite keeps the symbol of each DEFINE_GUID it
// finds, and one name for every identifier in a text would declare it many times.
constexpr unsigned declaring = writing & ~unsigned(Rewrite);
// The jobs that read what follows the options.
constexpr unsigned readingArguments = Inspect | Convert | Extract | Rewrite;
constexpr unsigned nowhere = 0;
constexpr unsigned allButByName = ~unsigned(MakeByName);

// What the options hold that a run may not go with.
enum class Given {
    UpperAndLower,
    NotifyWithoutCopy,
    Copy,
    Kind, // any of the kinds: -r -7 -6 -t -m -s --nil --max
    Namespace,
    Name,
    Hex,
    Count,
    CountOtherThanOne,
    Json,
    Format,
    Case, // --upper or --lower
    Symbol,
    SymbolOfNoDeclaration, // --symbol with a form that declares nothing
    Argument,              // anything after the options
    NoNamespace,
    NoName,
    CopyTooMany,
    CopyTooLong,
};

// One rule of the options: what is given, the runs it goes with, and what is said when it is
// given to another. In the message {option} is what was given, as named or typed, and {run}
// the option that chose the run (--convert, --sha1). The first rule broken is the one said.
struct Rule {
    Given given;
    unsigned goesWith;
    string_view otherwise;
};

constexpr string_view cannotWith = "{option} cannot be used with {run}";
constexpr string_view makesNameBased =
    "{option} makes a name-based identifier: add --sha1 (version 5) or --md5 (version 3)";
constexpr string_view hexMakesNameBased =
    "--hex makes a name-based identifier from hex digits: add --sha1 (version 5) or --md5 "
    "(version 3); for identifiers written in hex digits, -f hex";
constexpr string_view needsNamespace =
    "{run} needs --namespace ({namespaces} or an identifier) and --name";
constexpr string_view needsName = "{run} needs --name as well as --namespace";
constexpr string_view oneFromAName =
    "--count cannot be used with {run}: a name gives one identifier";
constexpr string_view symbolDeclares =
    "--symbol names what -f define or -f c declares; the other forms declare nothing";

constexpr string_view copyTooLong =
    "--copy takes at most {mebibytes} MiB of text, and {count} lines of {line} bytes are more";

// clang-format off
constexpr std::array rules{
    // given                             goes with         otherwise
    Rule{Given::UpperAndLower,           nowhere,          "--upper and --lower cannot be used together"},
    Rule{Given::NotifyWithoutCopy,       nowhere,          "--notify goes with --copy"},
    // What makes identifiers, not for the jobs that read them.
    Rule{Given::Copy,                    making,           cannotWith},
    Rule{Given::Kind,                    making,           cannotWith},
    Rule{Given::Namespace,               making,           cannotWith},
    Rule{Given::Name,                    making,           cannotWith},
    Rule{Given::Hex,                     making,           cannotWith},
    Rule{Given::Count,                   making,           cannotWith},
    // What only some jobs take.
    Rule{Given::Json,                    Inspect,          "--json goes with --inspect"},
    Rule{Given::Format,                  writing,          cannotWith},
    Rule{Given::Case,                    writing,          cannotWith},
    Rule{Given::Symbol,                  declaring,        cannotWith},
    Rule{Given::Argument,                readingArguments, "unexpected argument {option}"},
    // A name-based identifier: one, from a namespace and a name.
    Rule{Given::NoNamespace,             allButByName,     needsNamespace},
    Rule{Given::NoName,                  allButByName,     needsName},
    Rule{Given::CountOtherThanOne,       allButByName,     oneFromAName},
    Rule{Given::Namespace,               MakeByName,       makesNameBased},
    Rule{Given::Name,                    MakeByName,       makesNameBased},
    Rule{Given::Hex,                     MakeByName,       hexMakesNameBased},
    // Values that do not go together.
    Rule{Given::SymbolOfNoDeclaration,   nowhere,          symbolDeclares},
    Rule{Given::CopyTooMany,             nowhere,          "--copy takes at most {most} identifiers"},
    Rule{Given::CopyTooLong,             nowhere,          copyTooLong},
};
// clang-format on

class Parser {
public:
    explicit Parser(const std::vector<const char *> &args)
    {
        argv_.push_back(const_cast<char *>("stampwell"));
        for (const char *arg : args)
            argv_.push_back(const_cast<char *>(arg));
        argv_.push_back(nullptr);
    }

    ParseResult Parse()
    {
        ReadOptions();
        if (result_.error.empty() && !stopped_)
            CheckCombination();
        return std::move(result_);
    }

private:
    void ReadOptions()
    {
        const int argc = int(argv_.size() - 1);
        opterr = 0;
        optind = 0; // a fresh start, also when a process parses more than once
        for (;;) {
            const int value =
                getopt_long(argc, argv_.data(), shortOptions, longOptions.data(), nullptr);
            if (value == -1)
                break;
            if (value == '?' || value == ':')
                return Fail(GetoptFault(value));
            Apply(value, optarg != nullptr ? string_view(optarg) : string_view());
            if (!result_.error.empty() || stopped_)
                return;
        }
        for (int at = optind; at < argc; ++at)
            result_.request.ids.push_back(argv_[at]);
    }

    // What getopt_long could not take, said as GNU tools say it. getopt_long has stepped past
    // the argument at fault unless that is a letter inside a bundle of short options, which is
    // then told by optopt alone.
    std::string GetoptFault(int value) const
    {
        const int argc = int(argv_.size() - 1);
        const string_view last = optind > 0 && optind <= argc ? argv_[optind - 1] : "";
        const string_view typed = last.substr(0, last.find('='));
        // A value given with "=" is never missing: MinGW's getopt_long reports a value given to
        // an option that takes none as ':' too, where glibc's reports '?'.
        if (value == ':' && last.starts_with("--") && last.find('=') != string_view::npos)
            value = '?';
        if (value == ':') {
            if (last.starts_with("--"))
                return "option " + Quoted(Dashed(optopt)) + " requires an argument";
            return "option requires an argument -- " + Quoted(std::string(1, char(optopt)));
        }
        if (optopt == 0) { // a long option that is none of ours, or abbreviates several
            const std::vector<const option *> matches = LongMatches(typed.substr(2));
            if (matches.size() < 2)
                return "unrecognized option " + Quoted(last);
            std::string message = "option " + Quoted(typed) + " is ambiguous; possibilities:";
            for (const option *match : matches)
                message += " '--"s + match->name + "'";
            return message;
        }
        // One of our options that takes no value, given one with "=": a long one, as every
        // option that takes no value has a long name.
        const bool ourLetter =
            optopt != ':' && string_view(shortOptions + 1).find(char(optopt)) != string_view::npos;
        if (optopt >= optNil || ourLetter)
            return "option " + Quoted(typed) + " doesn't allow an argument";
        return "invalid option -- " + Quoted(std::string(1, char(optopt)));
    }

    void Apply(int value, string_view arg)
    {
        Request &request = result_.request;
        switch (value) {
        case 'r':
            return ChooseKind(value, Kind::Random);
        case '7':
            return ChooseKind(value, Kind::TimeV7);
        case '6':
            return ChooseKind(value, Kind::TimeV6);
        case 't':
            return ChooseKind(value, Kind::TimeV1);
        case 'm':
            return ChooseKind(value, Kind::Md5);
        case 's':
            return ChooseKind(value, Kind::Sha1);
        case optNil:
            return ChooseKind(value, Kind::Nil);
        case optMax:
            return ChooseKind(value, Kind::Max);
        case 'n':
            nameSpace_ = arg;
            haveNamespace_ = true;
            return;
        case 'N':
            name_ = arg;
            haveName_ = true;
            return;
        case 'x':
            hex_ = true;
            return;
        case 'C':
            countGiven_ = true;
            return ReadCount(arg);
        case 'f':
            formGiven_ = true;
            if (const auto form = identifiers::GuidFormNamed(arg))
                request.style.form = *form;
            else
                Fail("unknown form " + Quoted(arg) + " (one of: " + FormNames() + ")");
            return;
        case optUpper:
            upper_ = true;
            return;
        case optLower:
            lower_ = true;
            return;
        case optSymbol:
            symbolGiven_ = true;
            if (identifiers::IsCIdentifier(arg))
                request.style.name = arg;
            else
                Fail("invalid symbol " + Quoted(arg) + ": not a C identifier");
            return;
        case optInspect:
            return ChooseJob(Request::Inspect, value);
        case optConvert:
            return ChooseJob(Request::Convert, value);
        case optExtract:
            return ChooseJob(Request::Extract, value);
        case optRewrite:
            return ChooseJob(Request::Rewrite, value);
        case optJson:
            request.json = true;
            return;
        case optCopy:
            request.copy = true;
            return;
        case optNotify:
            request.notify = true;
            return;
        case 'h':
            request.job = Request::Help;
            stopped_ = true;
            return;
        case 'V':
            request.job = Request::Version;
            stopped_ = true;
            return;
        }
    }

    void ChooseKind(int value, Kind kind)
    {
        if (kindOption_ != 0 && result_.request.kind != kind)
            return Fail(Dashed(kindOption_) + " and " + Dashed(value) + " cannot be used together");
        kindOption_ = value;
        result_.request.kind = kind;
    }

    void ChooseJob(Request::Job job, int value)
    {
        if (jobOption_ != 0 && jobOption_ != value)
            return Fail(Dashed(jobOption_) + " and " + Dashed(value) + " cannot be used together");
        jobOption_ = value;
        result_.request.job = job;
    }

    void ReadCount(string_view value)
    {
        std::uint64_t count = 0;
        const char *end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, count);
        const std::string shown = "invalid count " + Quoted(value) + ": ";
        if (value.size() > 1 && value[0] == '-' && value[1] >= '0' && value[1] <= '9')
            Fail(shown + "must not be negative");
        else if (value.empty() || stop != end ||
                 (error != std::errc() && error != std::errc::result_out_of_range))
            Fail(shown + "not a number");
        else if (error == std::errc::result_out_of_range)
            Fail(shown + "too large (at most " + std::to_string(UINT64_MAX) + ")");
        else
            result_.request.count = count;
    }

    // What the options ask for together, by the rules above; then the values they name.
    void CheckCombination()
    {
        const unsigned run = CurrentRun();
        for (const Rule &rule : rules)
            if ((rule.goesWith & run) == 0)
                if (const std::optional<std::string> given = Holds(rule.given))
                    return Fail(Said(rule.otherwise, *given));
        Request &request = result_.request;
        if (run == MakeByName && (!ReadNamespace() || !ReadName()))
            return;
        if (request.job != Request::Inspect)
            SetCase();
    }

    unsigned CurrentRun() const
    {
        switch (result_.request.job) {
        case Request::Inspect:
            return Inspect;
        case Request::Convert:
            return Convert;
        case Request::Extract:
            return Extract;
        case Request::Rewrite:
            return Rewrite;
        default:
            return IsNameBased() ? MakeByName : MakeMany;
        }
    }

    bool IsNameBased() const
    {
        return result_.request.kind == Kind::Md5 || result_.request.kind == Kind::Sha1;
    }

    // Whether the options hold what is given: then as messages name it.
    std::optional<std::string> Holds(Given given) const
    {
        const Request &request = result_.request;
        const auto when = [](bool held, std::string name) {
            return held ? std::optional(std::move(name)) : std::nullopt;
        };
        switch (given) {
        case Given::UpperAndLower:
            return when(upper_ && lower_, "--upper");
        case Given::NotifyWithoutCopy:
            return when(request.notify && !request.copy, "--notify");
        case Given::Copy:
            return when(request.copy, "--copy");
        case Given::Kind:
            return when(kindOption_ != 0, Dashed(kindOption_));
        case Given::Namespace:
            return when(haveNamespace_, "--namespace");
        case Given::Name:
            return when(haveName_, "--name");
        case Given::Hex:
            return when(hex_, "--hex");
        case Given::Count:
            return when(countGiven_, "--count");
        case Given::CountOtherThanOne:
            return when(request.count != 1, "--count");
        case Given::Json:
            return when(request.json, "--json");
        case Given::Format:
            return when(formGiven_, "--format");
        case Given::Case:
            return when(upper_ || lower_, upper_ ? "--upper" : "--lower");
        case Given::Symbol:
            return when(symbolGiven_, "--symbol");
        case Given::SymbolOfNoDeclaration:
            return when(symbolGiven_ && !identifiers::DeclaresName(request.style.form), "--symbol");
        case Given::Argument:
            return when(!request.ids.empty(), request.ids.empty() ? "" : Quoted(request.ids[0]));
        case Given::NoNamespace:
            return when(!haveNamespace_, "--namespace");
        case Given::NoName:
            return when(!haveName_, "--name");
        case Given::CopyTooMany:
            return when(request.copy && request.count > maxCopiedCount, "--copy");
        case Given::CopyTooLong:
            return when(request.copy && request.count * LongestLine() > maxCopiedBytes, "--copy");
        }
        return std::nullopt;
    }

    std::uint64_t LongestLine() const
    {
        return cli::LongestLine(result_.request.style, result_.request.count);
    }

    // The rule's message with its blanks filled in.
    std::string Said(string_view otherwise, const std::string &given) const
    {
        const std::string run = Dashed(jobOption_ != 0 ? jobOption_ : kindOption_);
        const std::pair<string_view, std::string> blanks[] = {
            {"{option}", given},
            {"{run}", run},
            {"{namespaces}", NamespaceChoices()},
            {"{most}", std::to_string(maxCopiedCount)},
            {"{mebibytes}", std::to_string(maxCopiedMebibytes)},
            {"{count}", std::to_string(result_.request.count)},
            {"{line}", std::to_string(LongestLine())},
        };
        std::string message(otherwise);
        for (const auto &[blank, value] : blanks)
            if (const std::size_t at = message.find(blank); at != std::string::npos)
                message.replace(at, blank.size(), value);
        return message;
    }

    void SetCase()
    {
        identifiers::GuidStyle &style = result_.request.style;
        style.upper = upper_ || (!lower_ && identifiers::UpperByDefault(style.form));
    }

    std::string NamespaceChoices() const;
    bool ReadNamespace();

    bool ReadName()
    {
        if (!hex_) {
            result_.request.name = std::string(name_);
            return true;
        }
        std::string octets;
        for (std::size_t at = 0; at < name_.size(); at += 2) {
            const int high = identifiers::HexDigitValue(name_[at]);
            const int low = at + 1 < name_.size() ? identifiers::HexDigitValue(name_[at + 1]) : 0;
            if (high < 0 || low < 0) {
                Fail("invalid hex name " + Quoted(name_) + ": not hex digits");
                return false;
            }
            octets += char(high * 16 + low);
        }
        if (name_.size() % 2 != 0) {
            Fail("invalid hex name " + Quoted(name_) + ": an odd number of hex digits");
            return false;
        }
        result_.request.name = std::move(octets);
        return true;
    }

    void Fail(std::string message)
    {
        if (result_.error.empty())
            result_.error = std::move(message);
    }

    std::vector<char *> argv_;
    ParseResult result_;
    bool stopped_ = false; // --help or --version: the rest is not looked at
    int kindOption_ = 0;
    int jobOption_ = 0;
    bool countGiven_ = false;
    bool formGiven_ = false;
    bool symbolGiven_ = false;
    bool upper_ = false;
    bool lower_ = false;
    bool hex_ = false;
    bool haveNamespace_ = false;
    bool haveName_ = false;
    string_view nameSpace_;
    string_view name_;
};

std::string Parser::NamespaceChoices() const
{
    std::string choices;
    for (const identifiers::NamedNamespace &named : identifiers::namedNamespaces)
        choices += std::string(named.alias) + ", ";
    choices.resize(choices.size() - 2);
    return choices;
}

bool Parser::ReadNamespace()
{
    const auto octets = nameSpace_.starts_with('@') ? identifiers::NamespaceNamed(nameSpace_)
                                                    : identifiers::ReadGuid(nameSpace_);
    if (octets) {
        result_.request.nameSpace = *octets;
        return true;
    }
    if (nameSpace_.starts_with('@'))
        Fail("unknown namespace " + Quoted(nameSpace_) + " (one of: " + NamespaceChoices() + ")");
    else
        Fail("invalid namespace " + Quoted(nameSpace_) + ": neither an identifier nor one of " +
             NamespaceChoices());
    return false;
}

} // namespace

ParseResult ParseOptions(const std::vector<const char *> &args)
{
    return Parser(args).Parse();
}

bool ClaimsLongOption(std::string_view name)
{
    return !LongMatches(name).empty();
}

bool TakesNextArgument(std::string_view arg)
{
    if (arg.starts_with("--")) {
        const std::vector<const option *> matches = LongMatches(arg.substr(2));
        return matches.size() == 1 && matches.front()->has_arg == required_argument &&
               arg.find('=') == string_view::npos;
    }
    if (!arg.starts_with('-'))
        return false;
    for (std::size_t at = 1; at < arg.size(); ++at) {
        const char *letter = arg[at] == ':' ? nullptr : std::strchr(shortOptions + 1, arg[at]);
        if (letter == nullptr || arg[at] == '\0')
            return false;
        if (letter[1] == ':')
            return at + 1 == arg.size();
    }
    return false;
}

} // namespace cli
