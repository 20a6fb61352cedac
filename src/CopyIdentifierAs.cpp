#include "CopyIdentifierAs.h"

#include "identifiers/GuidReader.h"
#include "toolkit/Accessible.h"
#include "toolkit/Clipboard.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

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

// The identifier a line of the memo holds, in any written form, and where it stands on the
// line. The reader takes UTF-8: a line pasted from a web page may have no-break spaces round
// the identifier.
struct LineIdentifier {
    identifiers::GuidOctets octets;
    String written; // as it is written on the line
};

std::optional<LineIdentifier> ReadLine(const String &line)
{
    const std::string utf8 = toolkit::ToUtf8(line);
    const std::optional<identifiers::FoundGuid> found = identifiers::ReadOneGuid(utf8);
    if (!found)
        return std::nullopt;
    // The reader's byte offsets, counted again in the line's UTF-16 units.
    const auto units = [&utf8](std::size_t bytes) {
        return toolkit::FromUtf8(std::string_view(utf8).substr(0, bytes)).size();
    };
    const std::size_t begin = units(found->begin);
    return LineIdentifier{found->octets, line.substr(begin, units(found->end) - begin)};
}

} // namespace

std::optional<String> IdentifierOnLine(const String &line)
{
    if (const std::optional<LineIdentifier> identifier = ReadLine(line))
        return identifier->written;
    return std::nullopt;
}

void CopyIdentifier(const String &identifier)
{
    toolkit::Clipboard()->SetAsText(identifier);
    toolkit::Announce(u"Copied " + identifier);
}

void AddCopyIdentifierAs(toolkit::TMenuItem *menu, const String &line)
{
    const std::optional<LineIdentifier> identifier = ReadLine(line);
    menu->AddSeparator();
    toolkit::TMenuItem *submenu = menu->Add(u"Copy Identifier &As");
    submenu->SetEnabled(identifier.has_value());
    for (const FormItem &item : formItems) {
        toolkit::TMenuItem *entry = submenu->Add(toolkit::FromUtf8(item.caption));
        if (!identifier)
            continue;
        const String text = toolkit::FromUtf8(identifiers::GuidText(
            identifier->octets, {item.form, identifiers::UpperByDefault(item.form)}));
        entry->OnClick = [text](toolkit::TObject *) { toolkit::Clipboard()->SetAsText(text); };
    }
}
