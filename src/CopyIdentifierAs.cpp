#include "CopyIdentifierAs.h"

#include "identifiers/GuidReader.h"
#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/Forms.h" // Application.h needs the complete form class

#include <QClipboard>
#include <QGuiApplication>
#include <array>
#include <optional>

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
    QString written; // as it is written on the line
};

std::optional<LineIdentifier> ReadLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    const std::optional<identifiers::FoundGuid> found =
        identifiers::ReadOneGuid(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!found)
        return std::nullopt;
    // The reader's byte offsets, counted again in the line's UTF-16 units.
    const auto units = [&utf8](std::size_t bytes) {
        return QString::fromUtf8(utf8.constData(), qsizetype(bytes)).size();
    };
    const qsizetype begin = units(found->begin);
    return LineIdentifier{found->octets, line.sliced(begin, units(found->end) - begin)};
}

void CopyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

std::optional<QString> IdentifierOnLine(const QString &line)
{
    if (const std::optional<LineIdentifier> identifier = ReadLine(line))
        return identifier->written;
    return std::nullopt;
}

void CopyIdentifier(const QString &identifier)
{
    CopyToClipboard(identifier);
    toolkit::Announce(QStringLiteral("Copied ") + identifier);
}

void AddCopyIdentifierAs(QMenu *menu, const QString &line)
{
    const std::optional<LineIdentifier> identifier = ReadLine(line);
    menu->addSeparator();
    QMenu *submenu = menu->addMenu(QStringLiteral("Copy Identifier &As"));
    submenu->setEnabled(identifier.has_value());
    for (const FormItem &item : formItems) {
        QAction *action = submenu->addAction(QString::fromLatin1(item.caption));
        if (!identifier)
            continue;
        const QString text = QString::fromStdString(identifiers::GuidText(
            identifier->octets, {item.form, identifiers::UpperByDefault(item.form)}));
        QObject::connect(action, &QAction::triggered, action,
                         [text] { toolkit::Deliver([&text] { CopyToClipboard(text); }); });
    }
}
