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

toolkit::String GuidToText(const platform::GUID &guid)
{
    char16_t *buffer = nullptr;
    toolkit::OleCheck(platform::StringFromCLSID(guid, &buffer));
    const std::unique_ptr<char16_t, TaskMemDeleter> text(buffer);
    return text.get();
}

TfrmStampwellMain::TfrmStampwellMain(toolkit::TApplication *Owner) : TForm(Owner)
{
    CreateControls(this);
    Loaded();
}

void TfrmStampwellMain::BtnNewClick(toolkit::TObject *)
{
    platform::GUID guid;
    if (platform::CoCreateGuid(&guid) != platform::S_OK)
        return; // a declined request is not an error: nothing to add
    Memo1->AddLine(GuidToText(guid));
}

void TfrmStampwellMain::BtnAboutClick(toolkit::TObject *)
{
    const std::unique_ptr<TfrmStampwellAbout> about(new TfrmStampwellAbout(toolkit::Application));
    frmStampwellAbout = about.get();
    about->ShowModal();
    frmStampwellAbout = nullptr;
}

void TfrmStampwellMain::BtnCloseClick(toolkit::TObject *)
{
    Close();
}

void TfrmStampwellMain::Memo1ContextPopup(toolkit::TObject *, toolkit::TMenuItem *Menu,
                                          const toolkit::String &LineText)
{
    AddCopyIdentifierAs(Menu, LineText);
}

// Ctrl+C with nothing selected copies the newest identifier: from the memo the last one at or
// above the caret, from a button the last one in the memo.
void TfrmStampwellMain::FormCopyNothingSelected(toolkit::TObject *Sender)
{
    const int from = Sender == Memo1 ? Memo1->CaretLine() : Memo1->LineCount() - 1;
    for (int line = from; line >= 0; --line) {
        if (const std::optional<toolkit::String> identifier = IdentifierOnLine(Memo1->Line(line)))
            return CopyIdentifier(*identifier);
    }
}
