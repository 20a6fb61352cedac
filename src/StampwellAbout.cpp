#include "StampwellAbout.h"

#include "StampwellVersion.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"
#include "toolkit/Resources.h"
#include "toolkit/Screen.h"

namespace version = stampwell::version;

TfrmStampwellAbout *frmStampwellAbout = nullptr;

QString ContactLine()
{
    return QString::fromUtf8(version::DeveloperName) + QLatin1Char('(') +
           QString::fromUtf8(version::ContactAddress) + QLatin1Char(')');
}

QString MailLink()
{
    return QStringLiteral("mailto: ") + QString::fromUtf8(version::ContactAddress) +
           QStringLiteral("?subject=") + QString::fromUtf8(version::ProductTitle);
}

QString KilobytesText(std::uint32_t bytes)
{
    return QString::number(bytes >> 10) + QStringLiteral(" KB");
}

TfrmStampwellAbout::TfrmStampwellAbout(toolkit::TApplication *Owner) : TForm(Owner)
{
    setupUi(this);
    ShowProductFacts();
    Loaded();
}

// The texts that come from the build's constants, so that they agree with the version
// information inside the executable.
void TfrmStampwellAbout::ShowProductFacts()
{
    Label3->SetCaption(QStringLiteral("Version ") + QString::fromUtf8(version::ProductVersion));
    Label4->SetCaption(QString::fromUtf8(version::LegalCopyright));
    Label5->SetCaption(ContactLine());
    Label5->setToolTip(QStringLiteral("MailTo:\n") + ContactLine());
}

void TfrmStampwellAbout::FormCreate(QObject *)
{
    toolkit::Screen().SetCursor(toolkit::crHandPoint, toolkit::LoadCursorA("CURSOR_1"));
    ShowMemoryStatus();
}

void TfrmStampwellAbout::ShowMemoryStatus()
{
    platform::MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    platform::GlobalMemoryStatus(&status);
    Label7->SetCaption(KilobytesText(status.dwTotalPhys));
}

void TfrmStampwellAbout::Label5Click(QObject *)
{
    platform::ShellExecuteA(MailLink().toUtf8().constData()); // what the launcher does is its own
}

void TfrmStampwellAbout::BtnCloseClick(QObject *)
{
    Close();
}
