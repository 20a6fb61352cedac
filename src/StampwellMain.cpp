#include "StampwellMain.h"

#include "CopyIdentifierAs.h"
#include "StampwellAbout.h"
#include "toolkit/Application.h"
#include "toolkit/Exceptions.h"

#include <memory>

TfrmStampwellMain *frmStampwellMain = nullptr;

namespace {

struct TaskMemDeleter {
    void operator()(char16_t *text) const { platform::CoTaskMemFree(text); }
};

} // namespace

QString GuidToText(const platform::GUID &guid)
{
    char16_t *buffer = nullptr;
    toolkit::OleCheck(platform::StringFromCLSID(guid, &buffer));
    const std::unique_ptr<char16_t, TaskMemDeleter> text(buffer);
    return QString::fromUtf16(text.get());
}

TfrmStampwellMain::TfrmStampwellMain(toolkit::TApplication *Owner) : TForm(Owner)
{
    setupUi(this);
    Loaded();
    connect(Memo1, &toolkit::TMemo::OnContextPopup, this, &TfrmStampwellMain::Memo1ContextPopup);
    connect(this, &TForm::OnCopyNothingSelected, this, &TfrmStampwellMain::FormCopyNothingSelected);
}

void TfrmStampwellMain::BtnNewClick(QObject *)
{
    platform::GUID guid;
    if (platform::CoCreateGuid(&guid) != platform::S_OK)
        return; // a declined request is not an error: nothing to add
    Memo1->AddLine(GuidToText(guid));
}

void TfrmStampwellMain::BtnAboutClick(QObject *)
{
    const std::unique_ptr<TfrmStampwellAbout> about(new TfrmStampwellAbout(toolkit::Application));
    frmStampwellAbout = about.get();
    about->ShowModal();
    frmStampwellAbout = nullptr;
}

void TfrmStampwellMain::BtnCloseClick(QObject *)
{
    Close();
}

void TfrmStampwellMain::Memo1ContextPopup(QObject *, QMenu *Menu, const QString &LineText)
{
    AddCopyIdentifierAs(Menu, LineText);
}

// Ctrl+C with nothing selected copies the newest identifier: from the memo the last one at or
// above the caret, from a button the last one in the memo.
void TfrmStampwellMain::FormCopyNothingSelected(QObject *Sender)
{
    const int from = Sender == Memo1 ? Memo1->CaretLine() : Memo1->LineCount() - 1;
    for (int line = from; line >= 0; --line) {
        if (const std::optional<QString> identifier = IdentifierOnLine(Memo1->Line(line)))
            return CopyIdentifier(*identifier);
    }
}
