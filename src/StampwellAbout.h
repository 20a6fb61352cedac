// The About window: the product's name, maker and version, the machine's physical memory,
// and a contact line that opens the user's mail program on a prepared message.
#pragma once

#include "StampwellAbout.form.h"
#include "toolkit/Classes.h"

#include <cstdint>

// The developer's name immediately followed by the contact address in parentheses.
toolkit::String ContactLine();
// "mailto: <contact address>?subject=NuveltStampwell".
toolkit::String MailLink();
// Whole kilobytes of a byte count, rounded down: "4194303 KB".
toolkit::String KilobytesText(std::uint32_t bytes);

class TfrmStampwellAbout : public toolkit::TForm, public TfrmStampwellAboutControls {
public:
    explicit TfrmStampwellAbout(toolkit::TApplication *Owner);

    void FormCreate(toolkit::TObject *Sender);
    void Label5Click(toolkit::TObject *Sender);
    void BtnCloseClick(toolkit::TObject *Sender);

private:
    void ShowProductFacts();
    void ShowMemoryStatus();
};

extern TfrmStampwellAbout *frmStampwellAbout;
