// The written forms of an identifier that programmers use (registry, plain, hex digits, URN,
// C initializer, DEFINE_GUID), each written in either case. GuidReader.h reads them back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace identifiers {

// The sixteen octets of an identifier in the order they are written.
using GuidOctets = std::array<std::uint8_t, 16>;

enum class GuidForm {
    Registry, // {0F8FAD5B-D9CB-469F-A165-70867728950E}
    Plain,    // 0f8fad5b-d9cb-469f-a165-70867728950e
    Hex,      // 0f8fad5bd9cb469fa16570867728950e
    Urn,      // urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e
    C,        // { 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, ... } }
    Define,   // DEFINE_GUID(name, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, ...);
};
inline constexpr std::array<GuidForm, 6> allGuidForms{GuidForm::Registry, GuidForm::Plain,
                                                      GuidForm::Hex,      GuidForm::Urn,
                                                      GuidForm::C,        GuidForm::Define};

// The form's name on the command line: "registry", "plain", "hex", "urn", "c", "define".
std::string_view GuidFormName(GuidForm form);
// The form whose name that is, in any case ("plain", "PLAIN"); nullopt for any other text.
std::optional<GuidForm> GuidFormNamed(std::string_view name);
// Only the registry form has upper-case digits unless asked otherwise.
constexpr bool UpperByDefault(GuidForm form)
{
    return form == GuidForm::Registry;
}

// What the urn form and the define form begin with.
inline constexpr std::string_view urnPrefix = "urn:uuid:";
inline constexpr std::string_view defineMacro = "DEFINE_GUID";

// The name DEFINE_GUID declares when nobody gives one: a placeholder to be replaced.
inline constexpr std::string_view defaultDefineName = "<<name>>";
// Whether the form can declare a named constant: DEFINE_GUID always does, a C initializer when
// it is given a name.
constexpr bool DeclaresName(GuidForm form)
{
    return form == GuidForm::Define || form == GuidForm::C;
}
// A letter or underscore, then letters, digits and underscores (ASCII).
bool IsCIdentifier(std::string_view name);

// How to write an identifier. Only the hex digits follow upper; "0x", "urn:uuid:",
// "DEFINE_GUID" and the name are written as they are. The name is what a declaring form
// declares: DEFINE_GUID's first argument (defaultDefineName when empty), and for the C form,
// when given, "static const GUID name = { ... };" around the initializer.
struct GuidStyle {
    GuidForm form = GuidForm::Registry;
    bool upper = true;
    std::string_view name = {};
};

// The number of characters WriteGuid writes for style.
std::size_t GuidTextLength(const GuidStyle &style);
// Writes the identifier whose 16 octets start at octets into out, which has room for
// GuidTextLength(style) characters; no line end, no NUL. Returns the end of what it wrote.
char *WriteGuid(char *out, const std::uint8_t *octets, const GuidStyle &style);
// Writes count identifiers (16 octets each) as lines, each followed by "\n"; out has room for
// count * (GuidTextLength(style) + 1) characters. Returns the end of what it wrote.
char *WriteGuidLines(char *out, const std::uint8_t *octets, std::size_t count,
                     const GuidStyle &style);
std::string GuidText(const GuidOctets &octets, const GuidStyle &style);

} // namespace identifiers
