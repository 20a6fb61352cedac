#include "CopyIdentifierAs.h"

#include "identifiers/GuidForms.h"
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

// The identifier a line of the memo holds, in any written form. The reader takes UTF-8: a
// line pasted from a web page may have no-break spaces round the identifier.
std::optional<identifiers::GuidOctets> ReadLine(const QString &line)
{
    return identifiers::ReadGuid(line.toUtf8().toStdString());
}

void CopyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

std::optional<QString> IdentifierOnLine(const QString &line)
{
    if (!ReadLine(line))
        return std::nullopt;
    // What surrounds the identifier in code goes: the quotes round a string, the comma or
    // semicolon after an initializer (DEFINE_GUID's own semicolon stays).
    QString identifier = line.trimmed();
    const bool define = identifier.startsWith(QLatin1String("DEFINE_GUID"));
    if (identifier.endsWith(QLatin1Char(',')) || (identifier.endsWith(QLatin1Char(';')) && !define))
        identifier = identifier.chopped(1).trimmed();
    const QChar first = identifier.front();
    if (identifier.size() > 1 && (first == '"' || first == '\'') && identifier.back() == first)
        identifier = identifier.sliced(1, identifier.size() - 2);
    return identifier;
}

void CopyIdentifier(const QString &identifier)
{
    CopyToClipboard(identifier);
    toolkit::Announce(QStringLiteral("Copied ") + identifier);
}

void AddCopyIdentifierAs(QMenu *menu, const QString &line)
{
    const std::optional<identifiers::GuidOctets> octets = ReadLine(line);
    menu->addSeparator();
    QMenu *submenu = menu->addMenu(QStringLiteral("Copy Identifier &As"));
    submenu->setEnabled(octets.has_value());
    for (const FormItem &item : formItems) {
        QAction *action = submenu->addAction(QString::fromLatin1(item.caption));
        if (!octets)
            continue;
        const QString text = QString::fromStdString(
            identifiers::GuidText(*octets, {item.form, identifiers::UpperByDefault(item.form)}));
        QObject::connect(action, &QAction::triggered, action,
                         [text] { toolkit::Deliver([&text] { CopyToClipboard(text); }); });
    }
}
