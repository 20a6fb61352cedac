#include "CopyIdentifierAs.h"

#include "platform/GuidForms.h"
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
    platform::GuidForm form;
};
constexpr std::array<FormItem, 6> formItems{{
    {"&Registry Form", platform::GuidForm::Registry},
    {"&Plain", platform::GuidForm::Plain},
    {"&Hex Digits", platform::GuidForm::Hex},
    {"&URN", platform::GuidForm::Urn},
    {"&C Initializer", platform::GuidForm::C},
    {"&DEFINE_GUID", platform::GuidForm::Define},
}};

// The identifier a line of the memo holds, in any written form.
std::optional<platform::GuidOctets> ReadLine(const QString &line)
{
    // Written forms are ASCII; a line with anything else holds no identifier.
    return platform::ReadGuid(line.toLatin1().toStdString());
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
    const std::optional<platform::GuidOctets> octets = ReadLine(line);
    menu->addSeparator();
    QMenu *submenu = menu->addMenu(QStringLiteral("Copy Identifier &As"));
    submenu->setEnabled(octets.has_value());
    for (const FormItem &item : formItems) {
        QAction *action = submenu->addAction(QString::fromLatin1(item.caption));
        if (!octets)
            continue;
        const QString text = QString::fromStdString(
            platform::GuidText(*octets, {item.form, platform::UpperByDefault(item.form)}));
        QObject::connect(action, &QAction::triggered, action,
                         [text] { toolkit::Deliver([&text] { CopyToClipboard(text); }); });
    }
}
