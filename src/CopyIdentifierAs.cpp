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
    return line.trimmed();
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
