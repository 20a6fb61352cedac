// NuveltStampwell: a window that makes a new GUID at each press of New.
#include "StampwellMain.h"
#include "StampwellVersion.h"
#include "cli/CommandLine.h"
#include "toolkit/Application.h"
#include "toolkit/Resources.h"

using toolkit::Application;
namespace version = stampwell::version;

int main(int argc, char *argv[])
{
    if (const auto status = cli::RunIfCommandLine(argc, argv))
        return *status;
    toolkit::TApplication application(argc, argv);
    // Who the program is, for the desktop, the window manager and the error box.
    QApplication::setApplicationName(QString::fromUtf8(version::ProductTitle));
    QApplication::setApplicationVersion(QString::fromUtf8(version::ProductVersion));
    QApplication::setDesktopFileName(QString::fromUtf8(version::ApplicationId));
    QApplication::setWindowIcon(toolkit::LoadIcon("MAINICON"));
    Application->SetTitle(QString::fromUtf8(version::ProductTitle));

    Application->Initialize();
    Application->CreateForm(frmStampwellMain);
    return Application->Run();
}
