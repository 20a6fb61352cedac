// The main window: the memo that collects identifiers, and the New, About and Close
// buttons.
#pragma once

#include "platform/Com.h"
#include "toolkit/Forms.h"
#include "ui_StampwellMain.h"

// The 38-character registry form of an identifier, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
// Throws EOleSysError when the system cannot write it.
QString GuidToText(const platform::GUID &guid);

class TfrmStampwellMain : public toolkit::TForm, public Ui::TfrmStampwellMain {
    Q_OBJECT
public:
    explicit TfrmStampwellMain(toolkit::TApplication *Owner);

public slots:
    void BtnNewClick(QObject *Sender);
    void BtnAboutClick(QObject *Sender);
    void BtnCloseClick(QObject *Sender);
    void Memo1ContextPopup(QObject *Sender, QMenu *Menu, const QString &LineText);
    void FormCopyNothingSelected(QObject *Sender);
};

extern TfrmStampwellMain *frmStampwellMain;
