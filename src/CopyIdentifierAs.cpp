#include "CopyIdentifierAs.h"

#include "identifiers/GuidForms.h"
#include "toolkit/Accessible.h"
#include "toolkit/Clipboard.h"

#include <array>
#include <optional>

using toolkit::String;

namespace {

struct FormItem {
    const char *caption;
    identifiers::GuidForm form;
};
constexpr std::array<FormItem, 6> formItems{{
    {"&Registry Form", identifiers::GuidForm::Registry},
    {"&Plain", identifiers::GuidForm::Plain},
    {"&Hex Digits", identifiers::GuidForm::Hex},
    {"&URN", identifiers::GuidForm::Urn},
    {"&C Initializer", identifiers::GuidForm::C},
    {"&DEFINE_GUID", identifiers::GuidForm::Define},
}};

// The identifier a line of the memo holds, in any written form. The reader takes UTF-8: a
// line pasted from a web page may have no-break spaces round the identifier.
std::optional<identifiers::GuidOctets> ReadLine(const String &line)
{
    return identifiers::ReadGuid(toolkit::ToUtf8(line));
}

// The blanks a line is trimmed of: ASCII's, the Unicode space, line and paragraph separators.
bool IsBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<String> IdentifierOnLine(const String &line)
{
    if (!ReadLine(line))
        return std::nullopt;
    // What surrounds the identifier in code goes: the quotes round a string, the comma or
    // semicolon after an initializer (DEFINE_GUID's own semicolon stays).
    std::u16string_view identifier = Trimmed(line);
    const bool define = identifier.starts_with(u"DEFINE_GUID");
    if (identifier.ends_with(u',') || (identifier.ends_with(u';') && !define))
        identifier = Trimmed(identifier.substr(0, identifier.size() - 1));
    const char16_t first = identifier.front();
    if (identifier.size() > 1 && (first == u'"' || first == u'\'') && identifier.back() == first)
        identifier = identifier.substr(1, identifier.size() - 2);
    return String(identifier);
}

void CopyIdentifier(const String &identifier)
{
    toolkit::Clipboard()->SetAsText(identifier);
    toolkit::Announce(u"Copied " + identifier);
}

void AddCopyIdentifierAs(toolkit::TMenuItem *menu, const String &line)
{
    const std::optional<identifiers::GuidOctets> octets = ReadLine(line);
    menu->AddSeparator();
    toolkit::TMenuItem *submenu = menu->Add(u"Copy Identifier &As");
    submenu->SetEnabled(octets.has_value());
    for (const FormItem &item : formItems) {
        toolkit::TMenuItem *entry = submenu->Add(toolkit::FromUtf8(item.caption));
        if (!octets)
            continue;
        const String text = toolkit::FromUtf8(
            identifiers::GuidText(*octets, {item.form, identifiers::UpperByDefault(item.form)}));
        entry->OnClick = [text](toolkit::TObject *) { toolkit::Clipboard()->SetAsText(text); };
    }
}
