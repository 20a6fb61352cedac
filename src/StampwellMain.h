// The main window: the memo that collects identifiers, and the New, About and Close
// buttons.
#pragma once

#include "StampwellMain.form.h"
#include "platform/Com.h"
#include "toolkit/Classes.h"
#include "toolkit/Menus.h"

// The 38-character registry form of an identifier, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// Throws EOleSysError when the system cannot write it.
toolkit::String GuidToText(const platform::GUID &guid);

class TfrmStampwellMain : public toolkit::TForm, public TfrmStampwellMainControls {
public:
    explicit TfrmStampwellMain(toolkit::TApplication *Owner);

    void BtnNewClick(toolkit::TObject *Sender);
    void BtnAboutClick(toolkit::TObject *Sender);
    void BtnCloseClick(toolkit::TObject *Sender);
    void Memo1ContextPopup(toolkit::TObject *Sender, toolkit::TMenuItem *Menu,
                           const toolkit::String &LineText);
    void FormCopyNothingSelected(toolkit::TObject *Sender);
};

extern TfrmStampwellMain *frmStampwellMain;
