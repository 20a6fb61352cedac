#include "cli/ListJobs.h"

#include "cli/BulkOutput.h"
#include "cli/IdentifierList.h"
#include "cli/Quoting.h"
#include "identifiers/Characters.h"
#include "identifiers/Inspect.h"
#include "text/ErrnoText.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#ifdef _WIN32
#include "text/windows/Utf16.h"

#include <io.h>
#endif

namespace cli {

namespace {

using std::string_view;

// Where an entry came from: "line 3" of standard input, or "argument 2" of the identifiers
// given as arguments. told: what is wrong with it has been said already.
struct Place {
    bool argument;
    std::uint64_t number;
    bool told = false;
    std::string Text() const { return (argument ? "argument " : "line ") + std::to_string(number); }
};

// The style an identifier read is written in: the request's, with a DEFINE_GUID's own symbol
// kept in the define form unless --symbol gives one.
identifiers::GuidStyle StyleFor(const Request &request, string_view symbol)
{
    identifiers::GuidStyle style = request.style;
    if (style.form == identifiers::GuidForm::Define && style.name.empty() && !symbol.empty())
        style.name = symbol;
    return style;
}

// Identifiers written as lines in the form and case asked for. A DEFINE_GUID read keeps its
// symbol, unless --symbol names one: then several identifiers each declare their own, numbered,
// and whether there are several is known at the second, so the first waits for it.
class IdentifierLines {
public:
    IdentifierLines(const Request &request, BufferedOutput &out) : request_(request), out_(out) {}

    void Write(const identifiers::GuidOctets &octets, string_view readSymbol)
    {
        if (request_.style.name.empty())
            return Put(octets, readSymbol, 0);
        if (written_ == 0 && !waiting_)
            return void(waiting_ = octets);
        if (waiting_)
            Put(*std::exchange(waiting_, std::nullopt), {}, ++written_);
        Put(octets, {}, ++written_);
    }

    void Finish()
    {
        if (waiting_)
            Put(*std::exchange(waiting_, std::nullopt), {}, 0);
    }

private:
    void Put(const identifiers::GuidOctets &octets, string_view readSymbol, std::uint64_t number)
    {
        identifiers::GuidStyle style = StyleFor(request_, readSymbol);
        const std::string symbol = number != 0 ? NumberedSymbol(style.name, number) : "";
        if (number != 0)
            style.name = symbol;
        char *at = out_.Reserve(identifiers::GuidTextLength(style) + 1);
        at = identifiers::WriteGuid(at, octets.data(), style);
        *at++ = '\n';
        out_.Commit(at);
    }

    const Request &request_;
    BufferedOutput &out_;
    std::optional<identifiers::GuidOctets> waiting_;
    std::uint64_t written_ = 0;
};

// Whether arg names a file (anything but a folder) in the file system.
bool NamesFile(string_view arg)
{
    struct stat status {};
    return ::stat(std::string(arg).c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// Hands the entries of an argument to each. An argument that is not all identifiers but names
// a file is one entry, and the message says how to read the file.
template <typename Each>
void ArgumentEntries(const Request &request, std::size_t i, const Messenger &messenger, Each each)
{
    const string_view arg = request.ids[i];
    std::vector<Entry> entries;
    bool allRead = true;
    ForEachEntry(arg, [&](const Entry &entry) {
        entries.push_back(entry);
        allRead = allRead && entry.octets.has_value();
    });
    if (!allRead && NamesFile(arg)) {
        const std::string program(messenger.Program());
        const std::string job = request.job == Request::Inspect ? " --inspect" : " --convert";
        messenger.Say("argument " + std::to_string(i + 1) + ": " + Quoted(arg) +
                      " is not an identifier; to read the file: " + program + job + " < " +
                      Quoted(arg) + ", or " + program + " --extract " + Quoted(arg));
        return each(Entry{arg, std::nullopt, {}}, Place{true, i + 1, true});
    }
    for (const Entry &entry : entries)
        each(entry, Place{true, i + 1});
}

// Hands every entry to each with its place: the arguments when there are any, else standard
// input, until the output fails. 0, or the errno of a failed read.
template <typename Each>
int ForEachGivenEntry(const Request &request, int in, const BufferedOutput &out,
                      const Messenger &messenger, Each each)
{
    if (!request.ids.empty()) {
        for (std::size_t i = 0; i < request.ids.size() && out.Error() == 0; ++i)
            ArgumentEntries(request, i, messenger, each);
        return 0;
    }
    return ForEachEntryIn(in, [&](const Entry &entry, std::uint64_t number) {
        each(entry, Place{false, number});
        return out.Error() == 0;
    });
}

// The ending shared by both jobs once the entries are done.
int Finish(BufferedOutput &out, int readError, bool anyInvalid, const Messenger &messenger)
{
    if (!out.Flush())
        return WriteFailure(out.Error(), messenger);
    if (readError != 0) {
        messenger.Say("read error: " + text::ErrnoText(readError));
        return 1;
    }
    return anyInvalid ? 1 : 0;
}

// Fields joined by tabs, up to the last that is not empty.
std::string Fields(std::initializer_list<std::string_view> fields)
{
    std::string line;
    std::size_t pending = 0;
    for (const string_view field : fields) {
        if (field.empty()) {
            ++pending;
            continue;
        }
        line.append(pending, '\t');
        line += field;
        pending = 1;
    }
    return line;
}

// An entry as given, for a line of --inspect: as it is, unless it holds something a terminal
// would obey or that would split the line, then quoted as in messages (never shortened).
void WriteGiven(BufferedOutput &out, string_view text)
{
    if (IsPrintable(text))
        out.Write(text);
    else
        out.Write(Quoted(text, text.size()));
}

// text as a JSON string: quotes, backslashes and control characters escaped, the line and
// paragraph separators too (they end a line in JavaScript); a byte that is no UTF-8 becomes
// U+FFFD, so the document is always valid UTF-8.
void WriteJsonString(BufferedOutput &out, string_view text)
{
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte == '"' || byte == '\\') {
                json += '\\';
                json += char(byte);
            } else if (byte < 0x20 || byte == 0x7F) {
                json += "\\u00";
                json += identifiers::lowerHexDigits[byte >> 4];
                json += identifiers::lowerHexDigits[byte & 15];
            } else {
                json += char(byte);
            }
            ++at;
            continue;
        }
        const std::size_t length = Utf8Length(text.substr(at));
        if (length == 0) {
            json += "\\ufffd";
            ++at;
        } else if (text.substr(at, length) == "\u2028" || text.substr(at, length) == "\u2029") {
            json += text.substr(at, length) == "\u2028" ? "\\u2028" : "\\u2029";
            at += length;
        } else {
            json += text.substr(at, length);
            at += length;
        }
    }
    json += '"';
    out.Write(json);
}

// The members every object of --inspect --json has after "input", in one order: null where an
// entry has no such fact (every one but "valid" for an entry that is no identifier, "time" for
// an identifier that holds none).
void WriteJsonFacts(BufferedOutput &out, const std::optional<identifiers::GuidOctets> &octets,
                    const std::optional<identifiers::GuidFacts> &facts)
{
    if (!facts) {
        out.Write(", \"valid\": false, \"uuid\": null, \"variant\": null, \"version\": null, "
                  "\"kind\": null, \"time\": null}");
        return;
    }
    const auto member = [&out](std::string_view name, std::string_view text, bool quoted) {
        out.Write(", \"");
        out.Write(name);
        out.Write(quoted ? "\": \"" : "\": ");
        out.Write(text);
        if (quoted)
            out.Write("\"");
    };
    out.Write(", \"valid\": true");
    member("uuid", identifiers::GuidText(*octets, {identifiers::GuidForm::Plain, false}), true);
    member("variant", identifiers::Name(facts->variant), true);
    member("version", std::to_string(facts->version), false);
    member("kind", identifiers::Name(facts->kind), true);
    member("time", facts->utcTime.value_or("null"), facts->utcTime.has_value());
    out.Write("}");
}

} // namespace

int WriteFailure(int error, const Messenger &messenger)
{
    messenger.Say("write error: " + text::ErrnoText(error));
    return 1;
}

int ConvertIdentifiers(const Request &request, Streams streams, const Messenger &messenger)
{
    BufferedOutput out(streams.out);
    IdentifierLines lines(request, out);
    bool anyInvalid = false;
    const int readError = ForEachGivenEntry(
        request, streams.in, out, messenger, [&](const Entry &entry, const Place &place) {
            if (entry.octets) {
                lines.Write(*entry.octets, entry.symbol);
                return;
            }
            anyInvalid = true;
            if (!place.told)
                messenger.Say(place.Text() + ": " + Quoted(entry.text) + " is not an identifier");
        });
    lines.Finish();
    return Finish(out, readError, anyInvalid, messenger);
}

int InspectIdentifiers(const Request &request, Streams streams, const Messenger &messenger)
{
    BufferedOutput out(streams.out);
    bool anyInvalid = false;
    bool first = true;
    if (request.json)
        out.Write("[");
    const int readError = ForEachGivenEntry(
        request, streams.in, out, messenger, [&](const Entry &entry, const Place &) {
            anyInvalid = anyInvalid || !entry.octets;
            const std::optional<identifiers::GuidFacts> facts =
                entry.octets ? std::optional(identifiers::Inspect(*entry.octets)) : std::nullopt;
            if (!request.json) {
                WriteGiven(out, entry.text);
                if (!facts) {
                    out.Write("\tinvalid\n");
                    return;
                }
                out.Write(
                    Fields({"", identifiers::Name(facts->variant), std::to_string(facts->version),
                            identifiers::Name(facts->kind), facts->utcTime.value_or("")}));
                out.Write("\n");
                return;
            }
            out.Write(first ? "\n  {\"input\": " : ",\n  {\"input\": ");
            first = false;
            WriteJsonString(out, entry.text);
            WriteJsonFacts(out, entry.octets, facts);
        });
    if (request.json)
        out.Write(first ? "]\n" : "\n]\n");
    return Finish(out, readError, anyInvalid, messenger);
}

namespace {

// A file named on the command line, opened for reading, not handed to any child process. On
// Windows the name goes to the system as Unicode (the C runtime's open() would take it in
// the ANSI code page) and the file is read as it is, line ends and all.
int OpenForReading(const std::string &path)
{
#ifdef _WIN32
    return ::_wopen(text::windows::Utf16(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

// Reads the files named (standard input for "-" or none), each with read; a file that cannot
// be opened or read is named with the reason, as grep names it, and the rest go on. 1 when
// one could not be read, else 0.
template <typename Read>
int ForEachFile(const Request &request, Streams streams, const BufferedOutput &out,
                const Messenger &messenger, Read read)
{
    static constexpr string_view standardInput = "-";
    const std::vector<string_view> files =
        request.ids.empty() ? std::vector<string_view>{standardInput} : request.ids;
    int status = 0;
    for (const string_view file : files) {
        if (out.Error() != 0)
            break;
        const bool isStandardInput = file == standardInput;
        const int fd = isStandardInput ? streams.in : OpenForReading(std::string(file));
        const int error = fd < 0 ? errno : read(fd);
        if (!isStandardInput && fd >= 0)
            ::close(fd);
        if (error != 0) {
            messenger.Say((isStandardInput ? "standard input" : Quoted(file)) + ": " +
                          text::ErrnoText(error));
            status = 1;
        }
    }
    return status;
}

// The text an identifier found is rewritten with. A DEFINE_GUID written again as one keeps
// what followed it: its ';' when it had one, and none when it had none.
std::string Rewritten(const Request &request, const identifiers::FoundGuid &id, string_view text)
{
    std::string written = identifiers::GuidText(id.octets, StyleFor(request, id.symbol));
    if (request.style.form == identifiers::GuidForm::Define &&
        id.form == identifiers::GuidForm::Define && text[id.end - 1] != ';')
        written.pop_back();
    return written;
}

} // namespace

int SearchText(const Request &request, Streams streams, const Messenger &messenger)
{
    const bool rewrite = request.job == Request::Rewrite;
    BufferedOutput out(streams.out);
    IdentifierLines lines(request, out);
    const auto between = [&](string_view text) {
        if (rewrite)
            out.Write(text);
        return out.Error() == 0;
    };
    const auto found = [&](const identifiers::FoundGuid &id, string_view text) {
        if (rewrite)
            out.Write(Rewritten(request, id, text));
        else
            lines.Write(id.octets, id.symbol);
        return out.Error() == 0;
    };
    const int status = ForEachFile(request, streams, out, messenger,
                                   [&](int fd) { return ForEachGuidIn(fd, between, found); });
    lines.Finish();
    if (!out.Flush())
        return WriteFailure(out.Error(), messenger);
    return status;
}

} // namespace cli
