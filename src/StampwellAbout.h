// The About window: the product's name, maker and version, the machine's physical memory,
// and a contact line that opens the user's mail program on a prepared message.
#pragma once

#include "toolkit/Forms.h"
#include "ui_StampwellAbout.h"

#include <cstdint>

// The developer's name immediately followed by the contact address in parentheses.
QString ContactLine();
// "mailto: <contact address>?subject=NuveltStampwell".
QString MailLink();
// Whole kilobytes of a byte count, rounded down: "4194303 KB".
QString KilobytesText(std::uint32_t bytes);

class TfrmStampwellAbout : public toolkit::TForm, public Ui::TfrmStampwellAbout {
    Q_OBJECT
public:
    explicit TfrmStampwellAbout(toolkit::TApplication *Owner);

public slots:
    void FormCreate(QObject *Sender);
    void Label5Click(QObject *Sender);
    void BtnCloseClick(QObject *Sender);

private:
    void ShowProductFacts();
    void ShowMemoryStatus();
};

extern TfrmStampwellAbout *frmStampwellAbout;
