// NuveltStampwell: a window that makes a new GUID at each press of New.
#include "StampwellMain.h"
#include "StampwellVersion.h"
#include "toolkit/Application.h"

using toolkit::Application;

int main(int argc, char *argv[])
{
    toolkit::TApplication application(argc, argv);
    Application->Initialize();
    Application->SetTitle(QString::fromLatin1(stampwell::version::ProductTitle));
    Application->CreateForm(frmStampwellMain);
    Application->Run();
    return 0;
}
