// NuveltStampwell: a window that makes a new GUID at each press of New.
#include "StampwellMain.h"
#include "StampwellVersion.h"
#include "cli/CommandLine.h"
#include "toolkit/Application.h"

using toolkit::Application;

int main(int argc, char *argv[])
{
    if (const auto status = cli::RunIfCommandLine(argc, argv))
        return *status;
    toolkit::TApplication application(argc > 0 ? argv[0] : "NuveltStampwell");
    Application->Initialize();
    Application->SetTitle(QString::fromLatin1(stampwell::version::ProductTitle));
    Application->CreateForm(frmStampwellMain);
    Application->Run();
    return 0;
}
