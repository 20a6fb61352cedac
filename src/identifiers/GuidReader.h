// Reading identifiers back in every written form, from what people type, paste and keep in
// files: one identifier on its own, the blank-separated entries of a list, or every identifier
// that stands anywhere in a text. One reader does all three, so that they agree on what an
// identifier and a blank are (Characters.h), and each reports where in the text the
// identifier stands.
//
// The forms read, digits in either case: registry {0F8FAD5B-D9CB-...}, plain, 32 hex digits,
// the 32 digits in braces, urn:uuid: followed by the plain form, the braced forms or the 32
// digits (the prefix in either case), the C initializer { 0x0f8fad5b, 0xd9cb, 0x469f,
// { 0xa1, ... } } and the same eleven numbers without the inner braces, and DEFINE_GUID(name,
// ...) with or without its ';'. The C forms take blanks (line ends included) between every
// part, numbers of fewer digits, "0X", and C's integer suffixes (0x0f8fad5bL).
#pragma once

#include "identifiers/GuidForms.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace identifiers {

// An identifier in a text.
struct FoundGuid {
    // Its bytes in the text: the form itself, without the blanks, quotes or the list's ',' or
    // ';' around it; a DEFINE_GUID with its own ';' when it has one.
    std::size_t begin = 0;
    std::size_t end = 0;
    GuidOctets octets{};
    // The form it is written in: the 32 digits in braces count as registry, urn:uuid: with
    // anything after it as urn, the eleven numbers without inner braces as c.
    GuidForm form = GuidForm::Plain;
    std::string_view symbol; // the name a DEFINE_GUID declares; empty for the other forms
};

// Reads text (UTF-8) holding exactly one identifier, with blanks around it; as code holds
// them, also a text form (not the C forms) in double or single quotes with nothing else inside
// them, and any form followed by one ',' or ';' (blanks before it allowed). nullopt for
// anything else.
std::optional<FoundGuid> ReadOneGuid(std::string_view text);
std::optional<GuidOctets> ReadGuid(std::string_view text);

// One entry of a blank-separated list: an identifier as ReadOneGuid reads one, or the text up to
// the next blank, which is no identifier. A C form's parts may have blanks between them; an
// entry that opens braces or brackets and is no identifier runs to where they close, when they
// do within a few more parts, so that a mistyped initializer is one entry.
struct GuidEntry {
    std::size_t begin = 0;
    std::size_t end = 0; // the entry's bytes, without the blanks around it
    std::optional<FoundGuid> found;
    // Whether reading the entry came to the end of the text: with more text to come (a long
    // line handed over in pieces), the entry may be longer, or read otherwise.
    bool reachedEnd = false;
};
// The entry that starts at text[at], which is no blank.
GuidEntry ReadEntry(std::string_view text, std::size_t at);

// The search for identifiers anywhere in a text, as grep -w searches: an identifier counts
// where it is not part of a longer word (no ASCII letter, digit or underscore right before or
// after it), so that 40 hex digits of a SHA-1 sum hold none. The 32 hex digits alone are as
// often an MD5 sum or another hash: they count only when they stand alone on their line
// (blanks, a quote round them and a ',' or ';' after them aside).
struct GuidSearch {
    // More of the text comes after what is given: the search stops where an identifier might
    // begin that only the text to come can decide on.
    bool more = false;
    // The text given starts a line (or the whole input), rather than holding its middle.
    bool startsLine = true;
};
struct SearchResult {
    std::optional<FoundGuid> found; // the first identifier at or after from
    // With nothing found: where the search stopped (text.size(), or with search.more the start
    // of what might be an identifier once more text is there).
    std::size_t stoppedAt = 0;
};
// Searches text from from on; text[from - 1], when there is one, is the byte before.
SearchResult FindGuid(std::string_view text, std::size_t from, const GuidSearch &search = {});

} // namespace identifiers
