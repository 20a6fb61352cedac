#include "cli/ListJobs.h"

#include "cli/BulkOutput.h"
#include "cli/IdentifierList.h"
#include "cli/Quoting.h"
#include "identifiers/Inspect.h"
#include "text/ErrnoText.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace cli {

namespace {

using std::string_view;

// Where an entry came from: "line 3" of standard input, or "argument 2" of the identifiers
// given as arguments.
struct Place {
    bool argument;
    std::uint64_t number;
    std::string Text() const { return (argument ? "argument " : "line ") + std::to_string(number); }
};

// Hands every entry to each with its place: the arguments when there are any, else standard
// input, until the output fails. 0, or the errno of a failed read.
template <typename Each>
int ForEachGivenEntry(const Request &request, int in, const BufferedOutput &out, Each each)
{
    if (!request.ids.empty()) {
        for (std::size_t i = 0; i < request.ids.size() && out.Error() == 0; ++i)
            ForEachEntry(request.ids[i], [&](const Entry &entry) {
                each(entry, Place{true, i + 1});
            });
        return 0;
    }
    return ForEachLine(in, [&](string_view line, std::uint64_t number) {
        ForEachEntry(line, [&](const Entry &entry) { each(entry, Place{false, number}); });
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
    static constexpr char hex[] = "0123456789abcdef";
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte == '"' || byte == '\\') {
                json += '\\';
                json += char(byte);
            } else if (byte < 0x20 || byte == 0x7F) {
                json += "\\u00";
                json += hex[byte >> 4];
                json += hex[byte & 15];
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
    const auto write = [&](const identifiers::GuidOctets &octets, std::uint64_t number) {
        identifiers::GuidStyle style = request.style;
        const std::string symbol = number != 0 ? NumberedSymbol(style.name, number) : "";
        if (number != 0)
            style.name = symbol;
        char *at = out.Reserve(identifiers::GuidTextLength(style) + 1);
        at = identifiers::WriteGuid(at, octets.data(), style);
        *at++ = '\n';
        out.Commit(at);
    };
    // With a symbol, several identifiers each declare their own, numbered; whether there are
    // several is known at the second, so the first waits for it.
    const bool declaring = !request.style.name.empty();
    std::optional<identifiers::GuidOctets> waiting;
    std::uint64_t written = 0;
    bool anyInvalid = false;
    const int readError =
        ForEachGivenEntry(request, streams.in, out, [&](const Entry &entry, const Place &place) {
            if (!entry.octets) {
                anyInvalid = true;
                messenger.Say(place.Text() + ": " + Quoted(entry.text) + " is not an identifier");
            } else if (!declaring) {
                write(*entry.octets, 0);
            } else if (written == 0 && !waiting) {
                waiting = entry.octets;
            } else {
                if (waiting)
                    write(*std::exchange(waiting, std::nullopt), ++written);
                write(*entry.octets, ++written);
            }
        });
    if (waiting)
        write(*waiting, 0);
    return Finish(out, readError, anyInvalid, messenger);
}

int InspectIdentifiers(const Request &request, Streams streams, const Messenger &messenger)
{
    BufferedOutput out(streams.out);
    bool anyInvalid = false;
    bool first = true;
    if (request.json)
        out.Write("[");
    const int readError =
        ForEachGivenEntry(request, streams.in, out, [&](const Entry &entry, const Place &) {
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

} // namespace cli
