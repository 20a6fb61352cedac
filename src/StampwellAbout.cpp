/*
 * Shows the About box. The constructor fills labels from the build's version constants, FormCreate
 * sets the hand cursor and fills in total physical memory, clicking the contact label opens a mail
 * link through the shell, and the Close button dismisses the box. The free helpers build the texts
 * these methods show.
 */
#include "StampwellAbout.h"

#include "StampwellVersion.h"
#include "platform/Kernel.h"
#include "platform/Shell.h"
#include "toolkit/Resources.h"
#include "toolkit/Screen.h"

#include <string>

using toolkit::FromUtf8;
using toolkit::String;
namespace version = stampwell::version;

TfrmStampwellAbout *frmStampwellAbout = nullptr;

String ContactLine()
{
    return FromUtf8(version::DeveloperName) + u'(' + FromUtf8(version::ContactAddress) + u')';
}

String MailLink()
{
    return u"mailto: " + FromUtf8(version::ContactAddress) + u"?subject=" +
           FromUtf8(version::ProductTitle);
}

String KilobytesText(std::uint32_t bytes)
{
    // Shifting by 10 divides by 1024 and rounds down, so 1,048,575 bytes shows as 1023 KB.
    return FromUtf8(std::to_string(bytes >> 10)) + u" KB";
}

TfrmStampwellAbout::TfrmStampwellAbout(toolkit::TApplication *Owner) : TForm(Owner)
{
    // The labels must exist before ShowProductFacts writes their captions.
    CreateControls(this);
    ShowProductFacts();
    Loaded();
}

// The texts that come from the build's constants, so that they agree with the version
// information inside the executable.
void TfrmStampwellAbout::ShowProductFacts()
{
    Label3->SetCaption(u"Version " + FromUtf8(version::ProductVersion));
    Label4->SetCaption(FromUtf8(version::LegalCopyright));
    Label5->SetCaption(ContactLine());
    Label5->SetHint(u"MailTo:\n" + ContactLine());
}

void TfrmStampwellAbout::FormCreate(toolkit::TObject *)
{
    toolkit::Screen().SetCursor(toolkit::crHandPoint, toolkit::LoadCursorA("CURSOR_1"));
    ShowMemoryStatus();
}

void TfrmStampwellAbout::ShowMemoryStatus()
{
    // The struct is zeroed and its length filled in before the query.
    platform::MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    platform::GlobalMemoryStatus(&status);
    Label7->SetCaption(KilobytesText(status.dwTotalPhys));
}

void TfrmStampwellAbout::Label5Click(toolkit::TObject *)
{
    // what the launcher does is its own
    platform::ShellExecuteA(toolkit::ToUtf8(MailLink()).c_str());
}

void TfrmStampwellAbout::BtnCloseClick(toolkit::TObject *)
{
    Close();
}
