/*
 * Win32 peers of the push button, the bitmap button, the memo and the label, and the toolkit
 * classes that forward to them. Buttons and the memo are child windows of the system's BUTTON and
 * EDIT classes, made in the peer's constructor. Labels have no window; their surface draws them
 * through Paint. Description properties reach each peer through SetProperty, which passes the
 * names it does not read on to its base class. The memo's context menu is a TMenuSession holding
 * the edit's own commands, extended by OnContextPopup; the chosen id is then dispatched.
 */
#include "toolkit/Accessible.h"
#include "toolkit/win32/Peers.h"

#include <algorithm>
#include <commctrl.h>
#include <cwctype>

namespace toolkit {

namespace {

String PropertyText(const TPropertyDescription &property)
{
    return property.Text;
}

// The edit control's own context menu, as the system's edit controls show it.
enum EditCommand : UINT { Undo = 1, Cut, Copy, Paste, Delete, SelectAll };

} // namespace

// ---- buttons ----

TButtonPeer::TButtonPeer(TFormPeer *form, TControlPeer *parent) : TControlPeer(form, parent)
{
    // The window exists from construction on, so the caption and the other setters can use handle_
    // at once. WS_TABSTOP lets the dialog manager's Tab stop on the button.
    CreateHandle(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON);
}

bool TButtonPeer::SetProperty(const TPropertyDescription &property)
{
    const std::string_view name = property.Name;
    if (name == "text") {
        SetCaption(PropertyText(property));
        return true;
    }
    if (name == "default") {
        // A nonzero first value reads as true.
        isDefault = property.Values[0] != 0;
        return true;
    }
    if (name == "Cancel") {
        cancel = property.Values[0] != 0;
        return true;
    }
    if (name == "ModalResult") {
        modalResult = property.Values[0];
        return true;
    }
    // Any other name goes to the base class, which returns false for a name it does not read
    // either.
    return TControlPeer::SetProperty(property);
}

void TButtonPeer::SetCaption(const String &caption)
{
    SetWindowTextW(handle_, Wide(caption));
}

String TButtonPeer::Caption() const
{
    // At most 255 characters are read; a longer caption comes back cut short. Any negative length
    // is treated as 0.
    wchar_t text[256] = {};
    const int length = GetWindowTextW(handle_, text, 256);
    return FromWide(text, std::size_t(std::max(0, length)));
}

char16_t TButtonPeer::Accelerator() const
{
    const String caption = Caption();
    // Looks for the first '&' that is followed by anything other than another '&'. For example,
    // "Save && &Quit" skips the "&&" pair and gives 'Q', and "a&b" gives 'B'. A '&' in the last
    // place is never looked at, and 0 means no accelerator.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return char16_t(std::towupper(wchar_t(caption[i + 1])));
        ++i; // "&&" is an ampersand
    }
    return 0;
}

void TButtonPeer::DeliverClick()
{
    // The modal result is set first, and OnClick is handed to Deliver after it. Control may still
    // be null, so it is checked before use.
    if (modalResult != 0)
        form_->SetModalResult(modalResult);
    auto *button = static_cast<TButton *>(Control());
    if (button && button->OnClick)
        Deliver([button] { button->OnClick(button); });
}

TBitBtnPeer::TBitBtnPeer(TFormPeer *form, TControlPeer *parent) : TButtonPeer(form, parent) {}

TBitBtnPeer::~TBitBtnPeer()
{
    if (images_)
        ImageList_Destroy(images_);
}

bool TBitBtnPeer::SetProperty(const TPropertyDescription &property)
{
    if (std::string_view(property.Name) == "Glyph") {
        const String name = PropertyText(property);
        // Each UTF-16 unit is copied into one char, forming the narrow name the picture table is
        // searched by. The glyph is then shown at the window's current pixels per inch.
        glyph_.assign(name.begin(), name.end());
        ShowGlyph(form_->PixelsPerInch());
        return true;
    }
    return TButtonPeer::SetProperty(property);
}

// The glyph left of the caption, 4 pixels (at 96 per inch) between them, the pair centred:
// the button's image list (common controls 6).
void TBitBtnPeer::ShowGlyph(int pixelsPerInch)
{
    if (glyph_.empty())
        return;
    // LoadPicture is asked for a transparent picture, so the colour of the bottom-left pixel
    // becomes transparent.
    const std::unique_ptr<TPicture> picture = LoadPicture(glyph_, pixelsPerInch, true);
    if (!picture)
        return;
    // The picture is divided by its scale to get its size at 96 pixels per inch, then scaled to
    // the screen. For example, at 144 with a 32 by 32 double-size variant: 32 / 2 = 16, and
    // MulDiv(16, 144, 96) = 24.
    const int width = MulDiv(picture->width / picture->scale, pixelsPerInch, 96);
    const int height = MulDiv(picture->height / picture->scale, pixelsPerInch, 96);
    HIMAGELIST images = ImageList_Create(width, height, ILC_COLOR32, 1, 0);
    if (!images)
        return;
    HBITMAP bitmap = picture->bitmap;
    HBITMAP scaled = nullptr;
    // The sizes differ in the example above (24 against 32), so the picture is resampled.
    // AC_SRC_ALPHA blends with the premultiplied per-pixel alpha, keeping the transparent pixels
    // transparent.
    if (width != picture->width || height != picture->height) {
        // Drawn at the screen's size: the image list holds one size.
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        scaled = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC screen = GetDC(nullptr);
        HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
        const HGDIOBJ oldFrom = SelectObject(from, picture->bitmap);
        const HGDIOBJ oldTo = SelectObject(to, scaled);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(to, 0, 0, width, height, from, 0, 0, picture->width, picture->height, blend);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        ReleaseDC(nullptr, screen);
        bitmap = scaled;
    }
    // The image list copies the bitmap, so the scaled copy can go at once. The picture's own
    // bitmap goes when picture leaves scope.
    ImageList_Add(images, bitmap, nullptr);
    if (scaled)
        DeleteObject(scaled);
    // The pair is centred: the glyph starts at half of what the pair leaves free, the caption
    // follows it, left-aligned.
    const int spacing = MulDiv(4, pixelsPerInch, 96);
    String caption;
    // The '&' markers are not drawn on the button, so they are left out of the measured width.
    for (const char16_t c : Caption())
        if (c != u'&')
            caption += c;
    SIZE text{};
    HDC dc = GetDC(handle_);
    const HGDIOBJ previousFont = SelectObject(dc, Font());
    GetTextExtentPoint32W(dc, Wide(caption), int(caption.size()), &text);
    SelectObject(dc, previousFont);
    ReleaseDC(handle_, dc);
    // The space the pair leaves free. For example, a button 100 wide with a 16-pixel glyph, 4 of
    // spacing and 40 of text leaves 40, so the glyph starts 20 in. A negative value is clamped to
    // 0.
    const int free = (bounds_.right - bounds_.left) - (width + spacing + text.cx);
    BUTTON_IMAGELIST list{};
    list.himl = images;
    list.margin = {std::max(0, free / 2), 0, spacing, 0};
    list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    // BS_LEFT makes the caption follow the image from the left instead of being centred on its
    // own.
    SetWindowLongPtrW(handle_, GWL_STYLE, GetWindowLongPtrW(handle_, GWL_STYLE) | BS_LEFT);
    Button_SetImageList(handle_, &list);
    // The new list is set before the old one is destroyed. The destructor frees the last list.
    if (images_)
        ImageList_Destroy(images_);
    images_ = images;
}

// The form's peer keeps the button's peer, so it goes when the window goes. A null parent puts the
// button on the form itself.
TButton::TButton(TForm *Owner)
    : TControl(Owner->Peer()->Keep(std::make_unique<TButtonPeer>(Owner->Peer(), nullptr)))
{
    Owner->Adopt(this);
}

TButton::TButton(TButtonPeer *peer) : TControl(peer) {}

TButtonPeer *TButton::Peer() const
{
    return static_cast<TButtonPeer *>(ControlPeer());
}

void TButton::SetCaption(const String &caption)
{
    Peer()->SetCaption(caption);
}

bool TButton::Cancel() const
{
    return Peer()->cancel;
}

void TButton::SetCancel(bool cancel)
{
    Peer()->cancel = cancel;
}

int TButton::ModalResult() const
{
    return Peer()->modalResult;
}

void TButton::SetModalResult(int result)
{
    Peer()->modalResult = result;
}

char16_t TButton::Accelerator() const
{
    return Peer()->Accelerator();
}

void TButton::Click()
{
    Peer()->DeliverClick();
}

TBitBtn::TBitBtn(TBitBtnPeer *peer) : TButton(peer) {}

TBitBtnPeer *TBitBtn::Peer() const
{
    return static_cast<TBitBtnPeer *>(ControlPeer());
}

// ---- the memo ----

// The system's multi-line edit: it wraps at its width (no horizontal scrolling), scrolls to
// the caret without scroll bars, takes Enter for a line break (ES_WANTRETURN) and passes Tab
// on to the dialog manager.
TMemoPeer::TMemoPeer(TFormPeer *form, TControlPeer *parent) : TControlPeer(form, parent)
{
    // WS_EX_CLIENTEDGE gives the sunken border of an edit field.
    CreateHandle(L"EDIT", WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                 WS_EX_CLIENTEDGE);
    SendMessageW(handle_, EM_SETLIMITTEXT, 0, 0); // no limit of its own
}

LRESULT TMemoPeer::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // The dialog manager selects the whole text of an edit that the keys give the focus
        // to, so that typing replaces it; the memo keeps its caret and selection instead.
        return SystemMessage(message, wParam, lParam) & ~LRESULT(DLGC_HASSETSEL);
    case WM_KEYDOWN:
    case WM_CHAR:
        // Esc in the memo is the memo's, and the edit does nothing with it; the system's edit
        // would close the dialog it sits in.
        if (wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_KEYUP:
        // The Menu key asks for the menu at the caret. Windows turns its release into
        // WM_CONTEXTMENU only in DefWindowProc of a window that passes it on; the memo asks
        // itself, so that the key works however the release arrives.
        if (wParam == VK_APPS) {
            SendMessageW(handle_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle_), -1);
            return 0;
        }
        break;
    case WM_CONTEXTMENU: {
        // An lParam of -1 is how WM_CONTEXTMENU marks a request from the keyboard.
        const bool fromKeyboard = lParam == -1;
        POINT screen{short(LOWORD(lParam)), short(HIWORD(lParam))};
        if (fromKeyboard) {
            DWORD start = 0, end = 0;
            SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                         reinterpret_cast<LPARAM>(&end));
            // Gives the client position of the character at the selection's end, which is where
            // the caret sits. The edit gives -1 for an index past its last character, and the menu
            // then opens at the edit's top-left corner.
            const LRESULT caret = SendMessageW(handle_, EM_POSFROMCHAR, end, 0);
            screen = {short(LOWORD(caret)), short(HIWORD(caret))};
            if (caret == -1)
                screen = {0, 0};
            ClientToScreen(handle_, &screen);
        }
        ShowContextMenu(screen, fromKeyboard);
        return 0;
    }
    default:
        break;
    }
    // Every other message, and the keys passed through above, go to TControlPeer::Message.
    return TControlPeer::Message(message, wParam, lParam);
}

String TMemoPeer::RawText() const
{
    const int length = GetWindowTextLengthW(handle_);
    // One extra character leaves room for the terminator. The string is then cut to the count
    // actually copied.
    std::wstring text(std::size_t(length) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(handle_, text.data(), length + 1)));
    return FromWide(text.data(), text.size());
}

// Splits on CR LF only, so lines wrapped on screen stay whole. An empty memo gives one empty line,
// and a trailing break gives a trailing empty line. For example, "a\r\nb\r\n" gives "a", "b" and
// "".
std::vector<String> TMemoPeer::Lines() const
{
    const String text = RawText();
    std::vector<String> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u"\r\n", start);
        if (end == String::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

String TMemoPeer::Text() const
{
    const std::vector<String> lines = Lines();
    String text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += u'\n';
        text += lines[i];
    }
    return text;
}

// Each "\n" becomes CR LF, the form the edit holds. For example, "a\nb" becomes "a\r\nb".
void TMemoPeer::SetText(const String &text)
{
    String raw;
    for (const char16_t c : text) {
        if (c == u'\n')
            raw += u'\r';
        raw += c;
    }
    SetWindowTextW(handle_, Wide(raw));
}

int TMemoPeer::CaretLine() const
{
    DWORD start = 0, end = 0;
    SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const String text = RawText();
    return int(
        std::count(text.begin(), text.begin() + std::min<std::size_t>(end, text.size()), u'\n'));
}

bool TMemoPeer::HasSelection() const
{
    DWORD start = 0, end = 0;
    SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    return start != end;
}

void TMemoPeer::AddLine(const String &line)
{
    // The memo ends with a line break, or is empty, exactly when its last line is empty; a
    // line that wraps on screen always holds text.
    const LRESULT lastLine = SendMessageW(handle_, EM_GETLINECOUNT, 0, 0) - 1;
    const LRESULT lastStart = SendMessageW(handle_, EM_LINEINDEX, WPARAM(lastLine), 0);
    const bool atLineStart = SendMessageW(handle_, EM_LINELENGTH, WPARAM(lastStart), 0) == 0;
    // For example, a memo holding "abc" gets "\r\nxyz", while one holding "abc\r\n" or nothing
    // gets "xyz\r\n".
    const String text = atLineStart ? line + u"\r\n" : u"\r\n" + line;
    const int length = GetWindowTextLengthW(handle_);
    // The caret is put at the end, so EM_REPLACESEL appends the text there. FALSE keeps the change
    // out of the edit's undo. EM_SCROLLCARET then brings the new line into view.
    SendMessageW(handle_, EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(text)));
    SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
    Announce(line);
}

// The line as typed (not as wrapped on screen) at a point of the memo.
int TMemoPeer::LineAt(POINT client) const
{
    const LRESULT found = SendMessageW(handle_, EM_CHARFROMPOS, 0, MAKELPARAM(client.x, client.y));
    // The answer holds 16 bits of the character's index: count from the start of its visual
    // line, whose index the edit gives in full.
    const LRESULT firstVisible = SendMessageW(handle_, EM_GETFIRSTVISIBLELINE, 0, 0);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(handle_);
    const HGDIOBJ previous = SelectObject(dc, Font());
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(handle_, dc);
    RECT format{};
    SendMessageW(handle_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    const LRESULT visualLine =
        firstVisible +
        std::max<LONG>(0, (client.y - format.top) / std::max<LONG>(1, metrics.tmHeight));
    const LRESULT lineStart = SendMessageW(handle_, EM_LINEINDEX, WPARAM(visualLine), 0);
    // EM_LINEINDEX gives -1 for a line past the end. Only the 16-bit index is left in that case.
    std::size_t index = lineStart >= 0 ? std::size_t(lineStart) : std::size_t(LOWORD(found));
    if (lineStart >= 0)
        index += std::size_t(LOWORD(found) - (lineStart & 0xFFFF)) & 0xFFFF;
    const String text = RawText();
    // Counting line feeds before the index turns the character index into the typed line.
    return int(std::count(text.begin(), text.begin() + std::min(index, text.size()), u'\n'));
}

// The edit's own items, enabled as the edit would, then the program's (OnContextPopup) for the
// line under the pointer, or at the caret when the menu was asked for from the keyboard.
void TMemoPeer::ShowContextMenu(POINT screen, bool fromKeyboard)
{
    DWORD start = 0, end = 0;
    SendMessageW(handle_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    const bool selection = start != end;
    // The selection, the read-only style and the text length decide which of the edit's own items
    // are enabled.
    const bool readOnly = (GetWindowLongPtrW(handle_, GWL_STYLE) & ES_READONLY) != 0;
    const int length = GetWindowTextLengthW(handle_);

    // The session owns the menu, and with it any submenus the program adds. All of it is destroyed
    // when this function returns.
    TMenuSession session;
    HMENU menu = session.Menu();
    const auto add = [menu](UINT id, const wchar_t *caption, bool enabled) {
        AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, caption);
    };
    add(Undo, L"&Undo", SendMessageW(handle_, EM_CANUNDO, 0, 0) && !readOnly);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(Cut, L"Cu&t", selection && !readOnly);
    add(Copy, L"&Copy", selection);
    add(Paste, L"&Paste", IsClipboardFormatAvailable(CF_UNICODETEXT) && !readOnly);
    add(Delete, L"&Delete", selection && !readOnly);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Select All is greyed when the memo is empty or the whole text is already selected.
    add(SelectAll, L"Select &All", length > 0 && !(start == 0 && int(end) == length));

    POINT client = screen;
    ScreenToClient(handle_, &client);
    String lineText;
    const std::vector<String> lines = Lines();
    // From the keyboard this is the caret's line; from the mouse it is the line under the pointer.
    // lineText stays empty when the line is out of range.
    const int line = fromKeyboard ? CaretLine() : LineAt(client);
    if (line >= 0 && std::size_t(line) < lines.size())
        lineText = lines[std::size_t(line)];
    auto *memo = static_cast<TMemo *>(Control());
    if (memo && memo->OnContextPopup)
        Deliver([&] { memo->OnContextPopup(memo, session.Root(), lineText); });

    SetFocus(handle_);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending a command, or 0 when
    // the menu is dismissed.
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x,
                                            screen.y, 0, handle_, nullptr));
    // The edit's commands are 1 to 6. Ids from NextId start at 0x1000, so a program item never
    // falls into these cases.
    switch (chosen) {
    case 0:
        return;
    case Undo:
        SendMessageW(handle_, WM_UNDO, 0, 0);
        return;
    case Cut:
        SendMessageW(handle_, WM_CUT, 0, 0);
        return;
    case Copy:
        SendMessageW(handle_, WM_COPY, 0, 0);
        return;
    case Paste:
        SendMessageW(handle_, WM_PASTE, 0, 0);
        return;
    case Delete:
        SendMessageW(handle_, WM_CLEAR, 0, 0);
        return;
    case SelectAll:
        SendMessageW(handle_, EM_SETSEL, 0, -1);
        return;
    default:
        break;
    }
    // One of the program's, after the menu has closed.
    if (TMenuItem *item = session.Item(chosen); item && item->OnClick)
        Deliver([item] { item->OnClick(item); });
}

TMemo::TMemo(TForm *Owner)
    : TControl(Owner->Peer()->Keep(std::make_unique<TMemoPeer>(Owner->Peer(), nullptr)))
{
    // Like a button's peer, the memo's peer is kept by the form's peer and placed on the form
    // itself.
    Owner->Adopt(this);
}

TMemo::TMemo(TMemoPeer *peer) : TControl(peer) {}

TMemoPeer *TMemo::Peer() const
{
    return static_cast<TMemoPeer *>(ControlPeer());
}

void TMemo::AddLine(const String &text)
{
    Peer()->AddLine(text);
}

int TMemo::LineCount() const
{
    // Follows Lines, so an empty memo counts 1 line and a trailing break adds one more.
    return int(Peer()->Lines().size());
}

String TMemo::Line(int index) const
{
    const std::vector<String> lines = Peer()->Lines();
    // An index out of range gives an empty String.
    return index >= 0 && std::size_t(index) < lines.size() ? lines[std::size_t(index)] : String();
}

int TMemo::CaretLine() const
{
    return Peer()->CaretLine();
}

String TMemo::Text() const
{
    return Peer()->Text();
}

void TMemo::SetText(const String &text)
{
    Peer()->SetText(text);
}

// ---- labels ----

TLabelPeer::TLabelPeer(TFormPeer *form, TControlPeer *parent) : TControlPeer(form, parent) {}

bool TLabelPeer::SetProperty(const TPropertyDescription &property)
{
    const std::string_view name = property.Name;
    if (name == "text") {
        SetCaption(PropertyText(property));
        return true;
    }
    if (name == "wordWrap") {
        wordWrap = property.Values[0] != 0;
        return true;
    }
    if (name == "AutoSize") {
        autoSize = property.Values[0] != 0;
        return true;
    }
    if (name == "alignment") {
        // Any alignment text containing "AlignRight" right-aligns the label; every other value
        // aligns it left.
        alignRight = PropertyText(property).find(u"AlignRight") != String::npos;
        return true;
    }
    return TControlPeer::SetProperty(property);
}

void TLabelPeer::SetCaption(const String &text)
{
    caption = text;
    AdjustBounds();
    // A label on the form is placed in scrolled coordinates, so the form's scroll origin is
    // applied. A label on a panel needs no offset.
    const POINT origin = parent_ ? POINT{0, 0} : form_->ScrollOrigin();
    RECT bounds = bounds_;
    OffsetRect(&bounds, origin.x, origin.y);
    InvalidateRect(Surface(), &bounds, TRUE);
}

// AutoSize: the size of the text; a right-aligned label keeps its right edge, a word-wrapped
// one its width.
void TLabelPeer::AdjustBounds()
{
    // Without AutoSize, or before a font exists, the bounds stay as they are.
    if (!autoSize || !Font())
        return;
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, Font());
    // A right edge of 0 measures one unwrapped line. A word-wrapped label is measured within its
    // current width.
    RECT size{0, 0, wordWrap ? bounds_.right - bounds_.left : 0, 0};
    DrawTextW(dc, Wide(caption), int(caption.size()), &size,
              DT_CALCRECT | DT_NOPREFIX | (wordWrap ? DT_WORDBREAK : 0));
    // An empty caption measures zero high, so the label gets one line of the font's height
    // instead.
    if (caption.empty()) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        size.bottom = metrics.tmHeight;
    }
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    const int width = wordWrap ? bounds_.right - bounds_.left : size.right - size.left;
    const int height = size.bottom - size.top;
    // A right-aligned label keeps its right edge. For example, bounds from 100 to 200 with a new
    // width of 60 start at 140.
    const int left = alignRight ? bounds_.right - width : bounds_.left;
    SetBounds({left, bounds_.top, left + width, bounds_.top + height});
}

void TLabelPeer::Paint(HDC dc, POINT origin)
{
    RECT bounds = bounds_;
    OffsetRect(&bounds, origin.x, origin.y);
    const HGDIOBJ previous = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // The background is left untouched, so the label shows over its surface. DT_NOCLIP lets the
    // text extend past the bounds.
    DrawTextW(dc, Wide(caption), int(caption.size()), &bounds,
              DT_NOPREFIX | DT_NOCLIP | (wordWrap ? DT_WORDBREAK : 0) |
                  (alignRight ? DT_RIGHT : DT_LEFT));
    SelectObject(dc, previous);
}

bool TLabelPeer::Clickable() const
{
    const auto *label = static_cast<const TLabel *>(Control());
    // A label takes a click only when it has an OnClick handler; the form's hit-testing asks this.
    return label && label->OnClick;
}

void TLabelPeer::Click()
{
    if (Clickable()) {
        auto *label = static_cast<TLabel *>(Control());
        Deliver([label] { label->OnClick(label); });
    }
}

TLabel::TLabel(TLabelPeer *peer) : TControl(peer) {}

TLabelPeer *TLabel::Peer() const
{
    return static_cast<TLabelPeer *>(ControlPeer());
}

void TLabel::SetCaption(const String &text)
{
    Peer()->SetCaption(text);
}

String TLabel::Caption() const
{
    return Peer()->caption;
}

void TLabel::Click()
{
    Peer()->Click();
}

bool TLabel::Clickable() const
{
    return Peer()->Clickable();
}

} // namespace toolkit
