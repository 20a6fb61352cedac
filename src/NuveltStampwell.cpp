// NuveltStampwell: a window that makes a new GUID at each press of New.
#include "StampwellMain.h"
#include "StampwellVersion.h"
#include "cli/CommandLine.h"
#include "platform/StandardStreams.h"
#include "toolkit/Application.h"

using toolkit::Application;
using toolkit::FromUtf8;
namespace version = stampwell::version;

int main(int argc, char *argv[])
{
    platform::OccupyClosedStandardStreams();
    // With the command line's options this is `stampwell`, run in this process: by the time
    // main runs the libraries are loaded, so handing over by exec would pay a second start to
    // save nothing, and would have to find stampwell first (build tree, other prefixes).
    if (const auto status = cli::RunIfCommandLine(argc, argv))
        return *status;
    toolkit::TApplication application(argc, argv);
    // Who the program is, for the desktop, the window manager and the error box.
    Application->SetName(FromUtf8(version::ProductTitle));
    Application->SetVersion(FromUtf8(version::ProductVersion));
    Application->SetDesktopId(FromUtf8(version::ApplicationId));
    Application->SetIcon("MAINICON");
    Application->SetTitle(FromUtf8(version::ProductTitle));

    Application->Initialize();
    Application->CreateForm(frmStampwellMain);
    return Application->Run();
}
