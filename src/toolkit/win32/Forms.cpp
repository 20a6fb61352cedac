#include "toolkit/FontStandIns.h"
#include "toolkit/win32/Peers.h"

#include <algorithm>
#include <cmath>
#include <commctrl.h>
#include <cwctype>
#include <initguid.h> // the accessibility GUIDs below are defined here
#include <oleacc.h>

namespace toolkit {

namespace {

const wchar_t FormClass[] = L"NuveltStampwellForm";
constexpr int HintShowPause = 500;  // milliseconds the mouse rests before a hint shows
constexpr int HintHidePause = 2500; // milliseconds a hint stays up
constexpr int ScrollLine = 8;       // pixels a scroll bar's arrow moves

void RegisterFormClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefDlgProcW; // replaced per window: see TFormPeer
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = FormClass;
    // The application's icon: the windows have none of their own.
    if (Application && Application->Peer() && !Application->Peer()->iconName.empty()) {
        const std::wstring icon(Application->Peer()->iconName.begin(),
                                Application->Peer()->iconName.end());
        windowClass.hIcon = static_cast<HICON>(
            LoadImageW(windowClass.hInstance, icon.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                       GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR | LR_SHARED));
        windowClass.hIconSm = static_cast<HICON>(LoadImageW(
            windowClass.hInstance, icon.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR | LR_SHARED));
    }
    registered = RegisterClassExW(&windowClass) != 0;
}

// The edges of a rectangle moved in proportion; sizes follow from the moved edges.
RECT ScaledRect(const RECT &rect, int numerator, int denominator)
{
    return {MulDiv(rect.left, numerator, denominator), MulDiv(rect.top, numerator, denominator),
            MulDiv(rect.right, numerator, denominator),
            MulDiv(rect.bottom, numerator, denominator)};
}

// Whether the system shows face itself, rather than a substitute of its own choosing.
bool FaceInstalled(const std::wstring &face)
{
    static std::vector<std::pair<std::wstring, bool>> answers; // the answer does not change
    for (const auto &[asked, installed] : answers)
        if (asked == face)
            return installed;
    HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t shown[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, shown);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    const bool installed = _wcsicmp(shown, face.c_str()) == 0;
    answers.emplace_back(face, installed);
    return installed;
}

// The face the system shows for face: the face itself when installed; else its metric-compatible
// stand-in where that is installed (under Wine, which offers the host's faces); else the face,
// which the system then replaces as it sees fit.
std::wstring InstalledFace(const std::wstring &face)
{
    if (FaceInstalled(face))
        return face;
    for (const TFontStandIn &entry : FontStandIns) {
        const std::wstring family(entry.family.begin(), entry.family.end());
        const std::wstring standIn(entry.standIn.begin(), entry.standIn.end());
        if (_wcsicmp(family.c_str(), face.c_str()) == 0 && FaceInstalled(standIn))
            return standIn;
    }
    return face;
}

HFONT MakeFont(const std::wstring &face, int pixels, int bold, int italic, int underline)
{
    return CreateFontW(-std::max(1, pixels), 0, 0, 0, bold > 0 ? FW_BOLD : FW_NORMAL, italic > 0,
                       underline > 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       InstalledFace(face).c_str());
}

// The height of "0" in font, as the descriptions' TextHeight measures it.
int TextHeightOf(HFONT font)
{
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, L"0", 1, &size);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return size.cy;
}

bool IsButton(const TControlPeer *peer)
{
    return dynamic_cast<const TButtonPeer *>(peer) != nullptr;
}

int DesignPixels(int points, int designPixelsPerInch)
{
    return MulDiv(points, designPixelsPerInch, 72);
}

using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI *)(RECT *, DWORD, BOOL, DWORD, UINT);

// Per-monitor pixels per inch came with Windows 10 (1607); earlier systems have one figure.
template <class Function> Function User32Function(const char *name)
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// Gives window's accessible object the name a screen reader says (Dynamic Annotation, through
// the accessibility support's COM server, so that nothing more is imported). Needs COM started
// on this thread, which the application's Initialize does; without it the control keeps the
// system's name.
void AnnotateAccessibleName(HWND window, const String &name)
{
    IAccPropServices *services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void **>(&services))) ||
        !services)
        return;
    services->SetHwndPropStr(window, DWORD(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                             Wide(name));
    services->Release();
}

} // namespace

int MulDiv(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

int PixelsPerInchOf(HWND window)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window); dpi > 0)
            return int(dpi);
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

// ---- controls ----

TControlPeer::TControlPeer(TFormPeer *form, TControlPeer *parent) : form_(form), parent_(parent) {}

TControlPeer::~TControlPeer()
{
    if (handle_) {
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProcedure_));
        DestroyWindow(handle_);
    }
    if (ownFont_)
        DeleteObject(ownFont_);
}

HWND TControlPeer::Surface() const
{
    if (handle_)
        return handle_;
    return parent_ ? parent_->Surface() : form_->Handle();
}

void TControlPeer::CreateHandle(const wchar_t *className, DWORD style, DWORD extendedStyle)
{
    static int nextId = 100; // clear of IDOK and IDCANCEL, which the dialog manager sends
    handle_ = CreateWindowExW(extendedStyle, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                              0, parent_ ? parent_->Surface() : form_->Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++)),
                              GetModuleHandleW(nullptr), nullptr);
    if (!handle_)
        return;
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    systemProcedure_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure)));
}

LRESULT CALLBACK TControlPeer::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *peer = reinterpret_cast<TControlPeer *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!peer)
        return DefWindowProcW(window, message, wParam, lParam);
    return peer->Message(message, wParam, lParam);
}

LRESULT TControlPeer::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETFOCUS)
        form_->ScrollIntoView(this);
    // A screen reader asks the window for its accessible object: the name goes there first.
    // Nothing of the accessibility support is loaded while no reader asks.
    if (message == WM_GETOBJECT && !accessibleName.empty() && !nameAnnotated_) {
        nameAnnotated_ = true;
        AnnotateAccessibleName(handle_, accessibleName);
    }
    return SystemMessage(message, wParam, lParam);
}

LRESULT TControlPeer::SystemMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return systemProcedure_ ? CallWindowProcW(systemProcedure_, handle_, message, wParam, lParam)
                            : DefWindowProcW(handle_, message, wParam, lParam);
}

bool TControlPeer::SetProperty(const TPropertyDescription &property)
{
    const std::string_view name = property.Name;
    if (name == "geometry") {
        designBounds = {property.Values[0], property.Values[1],
                        property.Values[0] + property.Values[2],
                        property.Values[1] + property.Values[3]};
        boundsGiven = true;
        SetBounds(designBounds);
        return true;
    }
    if (name == "font") {
        fontFace.assign(property.Text,
                        property.Text + std::char_traits<char16_t>::length(property.Text));
        fontPoints = property.Values[0] > 0 ? property.Values[0] : 0;
        fontBold = property.Values[1];
        fontItalic = property.Values[2];
        fontUnderline = property.Values[3];
        return true;
    }
    if (name == "TabOrder") {
        tabOrder = property.Values[0];
        return true;
    }
    if (name == "TabStop") {
        tabStop = property.Values[0] != 0;
        if (handle_) {
            const LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
            SetWindowLongPtrW(handle_, GWL_STYLE,
                              tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
        }
        return true;
    }
    if (name == "Cursor") {
        cursor = property.Values[0];
        return true;
    }
    if (name == "toolTip") {
        hint = property.Text;
        return true;
    }
    if (name == "accessibleName") {
        // What a screen reader calls a control that shows no text of its own (the memo): a
        // name given to the system's accessibility support for its window, the first time a
        // reader asks for it (Message). Windowless controls are drawn text a reader does not
        // see.
        accessibleName = property.Text;
        return true;
    }
    return false;
}

void TControlPeer::SetBounds(const RECT &bounds)
{
    const RECT before = bounds_;
    bounds_ = bounds;
    if (handle_)
        PlaceHandle();
    else
        form_->ControlMoved(this, before);
}

void TControlPeer::PlaceHandle()
{
    const POINT origin = parent_ ? POINT{0, 0} : form_->ScrollOrigin();
    SetWindowPos(handle_, nullptr, bounds_.left + origin.x, bounds_.top + origin.y,
                 bounds_.right - bounds_.left, bounds_.bottom - bounds_.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT TControlPeer::Font() const
{
    return ownFont_ ? ownFont_ : form_->WindowFont();
}

void TControlPeer::SetOwnFont(HFONT font)
{
    if (ownFont_)
        DeleteObject(ownFont_);
    ownFont_ = font;
    if (handle_)
        SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), TRUE);
}

TControl::TControl(TControlPeer *peer) : peer_(peer)
{
    peer->SetControl(this);
}

String TControl::Name() const
{
    return peer_->name;
}

void TControl::SetName(const String &name)
{
    peer_->name = name;
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    peer_->designBounds = {left, top, left + width, top + height};
    peer_->boundsGiven = true;
    peer_->SetBounds(peer_->designBounds);
}

void TControl::SetHint(const String &hint)
{
    peer_->hint = hint;
    peer_->Form()->ShowHint(peer_);
}

void TControl::SetFocus()
{
    if (peer_->Handle())
        SendMessageW(peer_->Form()->Handle(), WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(peer_->Handle()), TRUE);
}

bool TControl::Focused() const
{
    return peer_->Handle() && GetFocus() == peer_->Handle();
}

// ---- the window ----

TFormPeer::TFormPeer(TForm *form) : form_(form)
{
    RegisterFormClass();
    handle_ =
        CreateWindowExW(WS_EX_CONTROLPARENT, FormClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
    pixelsPerInch_ = PixelsPerInchOf(handle_);
}

TFormPeer::~TFormPeer()
{
    if (Application && Application->Peer())
        Application->Peer()->Forget(this);
    controls_.clear();
    if (toolTip_)
        DestroyWindow(toolTip_);
    SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
    if (font_)
        DeleteObject(font_);
}

TFormPeer *TFormPeer::FromHandle(HWND window)
{
    wchar_t className[64];
    if (!window || !GetClassNameW(window, className, 64) || wcscmp(className, FormClass) != 0)
        return nullptr;
    return reinterpret_cast<TFormPeer *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool TFormPeer::SetProperty(const TPropertyDescription &property)
{
    const std::string_view name = property.Name;
    const int *values = property.Values;
    switch (property.Kind) {
    case TValueKind::Rect:
        // The description's size is that of the client area; the place is the system's.
        designClient_ = {values[2], values[3]};
        return true;
    case TValueKind::Font:
        if (property.Text[0] != u'\0')
            fontFace_.assign(property.Text,
                             property.Text + std::char_traits<char16_t>::length(property.Text));
        if (values[0] > 0)
            fontPoints_ = values[0];
        fontBold_ = std::max(0, values[1]);
        fontItalic_ = std::max(0, values[2]);
        fontUnderline_ = std::max(0, values[3]);
        return true;
    default:
        break;
    }
    if (name == "windowTitle") {
        caption_ = property.Text;
        SetWindowTextW(handle_, Wide(caption_));
        return true;
    }
    if (name == "Position") {
        centerOnScreen_ = String(property.Text) == u"poScreenCenter";
        return true;
    }
    if (name == "AutoScroll") {
        autoScroll_ = values[0] != 0;
        return true;
    }
    if (name == "PixelsPerInch") {
        designPixelsPerInch_ = values[0] > 0 ? values[0] : 96;
        return true;
    }
    if (name == "TextHeight") {
        designTextHeight_ = values[0];
        return true;
    }
    return false;
}

std::vector<TControlPeer *> TFormPeer::FocusOrder() const
{
    std::vector<TControlPeer *> order;
    for (const auto &control : controls_)
        if (control->Focusable())
            order.push_back(control.get());
    std::stable_sort(order.begin(), order.end(), [](const TControlPeer *a, const TControlPeer *b) {
        return a->tabOrder < b->tabOrder;
    });
    return order;
}

void TFormPeer::Loaded()
{
    // The dialog manager moves the focus in the order of the windows: the TabOrder's. The first
    // control starts the one group the arrow keys go round.
    bool first = true;
    for (TControlPeer *control : FocusOrder()) {
        SetWindowPos(control->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (first && !control->Parent()) {
            SetWindowLongPtrW(control->Handle(), GWL_STYLE,
                              GetWindowLongPtrW(control->Handle(), GWL_STYLE) | WS_GROUP);
            first = false;
        }
    }
    // The default button is the dialog manager's: Enter clicks it wherever the focus is not on
    // a button. (The window is still hidden: no button is visible yet.)
    for (const auto &control : controls_)
        if (auto *button = dynamic_cast<TButtonPeer *>(control.get()); button && button->isDefault)
            SendMessageW(handle_, DM_SETDEFID, GetDlgCtrlID(button->Handle()), 0);
    loaded_ = true;
    LayOut(PixelsPerInchOf(handle_)); // places the hints too
    if (form_->OnCreate)
        Deliver([this] { form_->OnCreate(form_); });
}

// Fonts and places for pixelsPerInch: the window's font at its pixel height there; when the
// height of "0" in it differs from the one the description was laid out with, every control's
// edges, and the size of a control's own font, in proportion.
void TFormPeer::LayOut(int pixelsPerInch)
{
    pixelsPerInch_ = pixelsPerInch;
    const int designPixels = DesignPixels(fontPoints_, designPixelsPerInch_);
    HFONT font = MakeFont(fontFace_, MulDiv(designPixels, pixelsPerInch, designPixelsPerInch_),
                          fontBold_, fontItalic_, fontUnderline_);
    if (font_)
        DeleteObject(font_);
    font_ = font;
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    const int textHeight = TextHeightOf(font_);
    // The stored text height belongs to the face the window was laid out with; a stand-in
    // face is measured at the design size instead, so that at the description's own pixels
    // per inch no control moves.
    HFONT designFont = MakeFont(fontFace_, designPixels, fontBold_, fontItalic_, fontUnderline_);
    const int measured = TextHeightOf(designFont);
    DeleteObject(designFont);
    const int designTextHeight =
        FaceInstalled(fontFace_) && designTextHeight_ > 0 ? designTextHeight_ : measured;

    for (const auto &control : controls_) {
        if (control->HasOwnFont()) {
            const int points = control->fontPoints > 0 ? control->fontPoints : fontPoints_;
            control->SetOwnFont(MakeFont(
                control->fontFace.empty() ? fontFace_ : control->fontFace,
                MulDiv(DesignPixels(points, designPixelsPerInch_), textHeight, designTextHeight),
                control->fontBold >= 0 ? control->fontBold : fontBold_,
                control->fontItalic >= 0 ? control->fontItalic : fontItalic_,
                control->fontUnderline >= 0 ? control->fontUnderline : fontUnderline_));
        } else if (control->Handle()) {
            SendMessageW(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        }
        if (control->boundsGiven)
            control->SetBounds(ScaledRect(control->designBounds, textHeight, designTextHeight));
        control->AdjustBounds();
        if (auto *glyphButton = dynamic_cast<TBitBtnPeer *>(control.get()))
            glyphButton->ShowGlyph(pixelsPerInch);
    }

    client_ = {MulDiv(designClient_.cx, textHeight, designTextHeight),
               MulDiv(designClient_.cy, textHeight, designTextHeight)};
    extent_ = {};
    for (const auto &control : controls_)
        if (!control->Parent()) {
            extent_.cx = std::max<LONG>(extent_.cx, control->Bounds().right);
            extent_.cy = std::max<LONG>(extent_.cy, control->Bounds().bottom);
        }
    for (const auto &control : controls_)
        if (!control->hint.empty())
            ShowHint(control.get());
    InvalidateRect(handle_, nullptr, TRUE);
}

SIZE TFormPeer::OuterSize() const
{
    RECT frame{0, 0, client_.cx, client_.cy};
    const DWORD style = DWORD(GetWindowLongPtrW(handle_, GWL_STYLE));
    const DWORD extendedStyle = DWORD(GetWindowLongPtrW(handle_, GWL_EXSTYLE));
    static const auto adjustForDpi =
        User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    if (!adjustForDpi || !adjustForDpi(&frame, style & ~WS_HSCROLL & ~WS_VSCROLL, FALSE,
                                       extendedStyle, UINT(pixelsPerInch_)))
        AdjustWindowRectEx(&frame, style & ~WS_HSCROLL & ~WS_VSCROLL, FALSE, extendedStyle);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// The frame centred on the primary screen, not above or left of it.
void TFormPeer::CenterOnScreen()
{
    const SIZE size = OuterSize();
    const int left = std::max(0, int(GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2);
    const int top = std::max(0, int(GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(handle_, &placement);
    placement.rcNormalPosition = {left, top, left + size.cx, top + size.cy};
    placement.showCmd = SW_HIDE;
    SetWindowPlacement(handle_, &placement);
}

void TFormPeer::Show(int showCommand)
{
    if (!placed_) {
        const SIZE size = OuterSize();
        if (centerOnScreen_)
            CenterOnScreen();
        else
            SetWindowPos(handle_, nullptr, 0, 0, size.cx, size.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        placed_ = true;
        UpdateScrollBars();
        // The window opens with the focus on the first control that Tab stops at.
        const std::vector<TControlPeer *> order = FocusOrder();
        const auto first = std::find_if(order.begin(), order.end(), [](const TControlPeer *c) {
            return c->tabStop && IsWindowEnabled(c->Handle());
        });
        if (first != order.end())
            SendMessageW(handle_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>((*first)->Handle()),
                         TRUE);
    }
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
}

// ---- scrolling: the controls move together when the client area is smaller than they need ----

void TFormPeer::UpdateScrollBars()
{
    if (!autoScroll_)
        return;
    // Showing one bar takes room from the other direction: settle in two rounds.
    RECT client;
    GetClientRect(handle_, &client);
    const LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
    int width = client.right + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int height = client.bottom + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    bool horizontal = false, vertical = false;
    for (int round = 0; round < 2; ++round) {
        horizontal = extent_.cx > width - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        vertical = extent_.cy > height - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    }
    const int pageX = width - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    const int pageY = height - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = horizontal ? extent_.cx - 1 : 0;
    info.nPage = horizontal ? UINT(pageX) : 0;
    SetScrollInfo(handle_, SB_HORZ, &info, TRUE);
    info.nMax = vertical ? extent_.cy - 1 : 0;
    info.nPage = vertical ? UINT(pageY) : 0;
    SetScrollInfo(handle_, SB_VERT, &info, TRUE);
    ShowScrollBar(handle_, SB_HORZ, horizontal);
    ShowScrollBar(handle_, SB_VERT, vertical);
    const int x = horizontal ? std::clamp(scrollX_, 0, int(extent_.cx) - pageX) : 0;
    const int y = vertical ? std::clamp(scrollY_, 0, int(extent_.cy) - pageY) : 0;
    ScrollTo(x, y);
}

void TFormPeer::ScrollTo(int x, int y)
{
    if (x == scrollX_ && y == scrollY_)
        return;
    const int dx = scrollX_ - x, dy = scrollY_ - y;
    scrollX_ = x;
    scrollY_ = y;
    SetScrollPos(handle_, SB_HORZ, x, TRUE);
    SetScrollPos(handle_, SB_VERT, y, TRUE);
    ScrollWindowEx(handle_, dx, dy, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void TFormPeer::Scroll(int bar, WPARAM request)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(handle_, bar, &info);
    int position = info.nPos;
    switch (LOWORD(request)) {
    case SB_LINEUP:
        position -= ScrollLine;
        break;
    case SB_LINEDOWN:
        position += ScrollLine;
        break;
    case SB_PAGEUP:
        position -= int(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += int(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = info.nMin;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        return;
    }
    position = std::clamp(position, 0, std::max(0, info.nMax - int(info.nPage) + 1));
    if (bar == SB_HORZ)
        ScrollTo(position, scrollY_);
    else
        ScrollTo(scrollX_, position);
}

void TFormPeer::ScrollIntoView(const TControlPeer *control)
{
    if (!autoScroll_ || control->Parent())
        return;
    RECT client;
    GetClientRect(handle_, &client);
    const RECT &bounds = control->Bounds();
    int x = scrollX_, y = scrollY_;
    if (bounds.right - x > client.right)
        x = bounds.right - client.right;
    if (bounds.left < x)
        x = bounds.left;
    if (bounds.bottom - y > client.bottom)
        y = bounds.bottom - client.bottom;
    if (bounds.top < y)
        y = bounds.top;
    ScrollTo(std::max(0, x), std::max(0, y));
}

// ---- windowless controls: drawn, clicked and hinted on their surface ----

void TFormPeer::PaintControls(HDC dc, const TControlPeer *surface, POINT origin)
{
    for (const auto &control : controls_)
        if (control->Parent() == surface && !control->Handle())
            control->Paint(dc, origin);
}

TControlPeer *TFormPeer::ControlAt(const TControlPeer *surface, POINT client)
{
    const POINT origin = surface ? POINT{0, 0} : ScrollOrigin();
    // The last drawn is on top.
    for (auto control = controls_.rbegin(); control != controls_.rend(); ++control) {
        if ((*control)->Parent() != surface || (*control)->Handle())
            continue;
        RECT bounds = (*control)->Bounds();
        OffsetRect(&bounds, origin.x, origin.y);
        if (PtInRect(&bounds, client))
            return control->get();
    }
    return nullptr;
}

bool TFormPeer::SurfaceMessage(const TControlPeer *surface, HWND window, UINT message,
                               WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    switch (message) {
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == window) {
            POINT point;
            GetCursorPos(&point);
            ScreenToClient(window, &point);
            if (TControlPeer *control = ControlAt(surface, point); control && control->cursor) {
                SetCursor(CursorOf(control->cursor));
                result = TRUE;
                return true;
            }
        }
        return false;
    case WM_LBUTTONDOWN:
        if (TControlPeer *control =
                ControlAt(surface, {short(LOWORD(lParam)), short(HIWORD(lParam))});
            control && control->Clickable())
            SetCapture(window);
        return false;
    case WM_LBUTTONUP: {
        if (GetCapture() != window)
            return false;
        ReleaseCapture();
        // A click is a press and a release over the same control.
        if (TControlPeer *control =
                ControlAt(surface, {short(LOWORD(lParam)), short(HIWORD(lParam))});
            control && control->Clickable())
            control->Click();
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

void TFormPeer::ControlMoved(TControlPeer *control, const RECT &before)
{
    HWND surface = control->Surface();
    const POINT origin = control->Parent() ? POINT{0, 0} : ScrollOrigin();
    RECT old = before, now = control->Bounds();
    OffsetRect(&old, origin.x, origin.y);
    OffsetRect(&now, origin.x, origin.y);
    InvalidateRect(surface, &old, TRUE);
    InvalidateRect(surface, &now, TRUE);
    if (!control->hint.empty())
        ShowHint(control);
}

void TFormPeer::ShowHint(TControlPeer *control)
{
    if (!loaded_ || (!toolTip_ && control->hint.empty()))
        return;
    if (!toolTip_) {
        // Made when the first hint is: a window without hints has no tool-tip.
        toolTip_ =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!toolTip_)
            return;
        SendMessageW(toolTip_, TTM_SETDELAYTIME, TTDT_INITIAL, HintShowPause);
        SendMessageW(toolTip_, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
        SendMessageW(toolTip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, HintHidePause);
        // Lines of a hint stand on lines of their own.
        SendMessageW(toolTip_, TTM_SETMAXTIPWIDTH, 0, 1000);
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = control->Handle() ? handle_ : control->Surface();
    tool.uId = control->Handle() ? reinterpret_cast<UINT_PTR>(control->Handle())
                                 : reinterpret_cast<UINT_PTR>(control);
    SendMessageW(toolTip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (control->hint.empty())
        return;
    // The tool-tip breaks lines at CR LF.
    std::wstring text;
    for (const char16_t c : control->hint) {
        if (c == u'\n' && (text.empty() || text.back() != L'\r'))
            text += L'\r';
        text += wchar_t(c);
    }
    tool.uFlags = TTF_SUBCLASS | (control->Handle() ? TTF_IDISHWND : 0);
    tool.lpszText = text.data();
    if (!control->Handle()) {
        tool.rect = control->Bounds();
        const POINT origin = control->Parent() ? POINT{0, 0} : ScrollOrigin();
        OffsetRect(&tool.rect, origin.x, origin.y);
    }
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---- keys and commands ----

TButtonPeer *TFormPeer::FindButton(bool (*matches)(const TButtonPeer *, char16_t),
                                   char16_t letter) const
{
    for (const auto &control : controls_)
        if (auto *button = dynamic_cast<TButtonPeer *>(control.get()))
            if (IsWindowVisible(button->Handle()) && IsWindowEnabled(button->Handle()) &&
                matches(button, letter))
                return button;
    return nullptr;
}

// What the dialog manager does not do as this window's keys want: Alt with a caption's letter
// clicks its button and leaves the focus where it is (the dialog manager would move it to the
// button); Enter clicks the button that has the focus, whichever the mouse gave it to; Ctrl+C
// with nothing selected is the window's event.
bool TFormPeer::OwnKey(const MSG &message)
{
    HWND focus = GetFocus();
    TControlPeer *focused = nullptr;
    for (const auto &control : controls_)
        if (control->Handle() && control->Handle() == focus)
            focused = control.get();
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;

    if (message.message == WM_KEYDOWN && message.wParam == 'C' && control && !alt && !shift &&
        form_->OnCopyNothingSelected) {
        auto *memo = dynamic_cast<TMemoPeer *>(focused);
        if (memo ? !memo->HasSelection() : IsButton(focused)) {
            Deliver([&] { form_->OnCopyNothingSelected(focused->Control()); });
            return true;
        }
        return false; // a selection is copied as always
    }
    if (message.message == WM_SYSCHAR && !control) {
        const char16_t letter = char16_t(std::towupper(wchar_t(message.wParam)));
        if (TButtonPeer *button = FindButton(
                [](const TButtonPeer *b, char16_t wanted) { return b->Accelerator() == wanted; },
                letter)) {
            button->DeliverClick();
            return true;
        }
        return false;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && IsButton(focused)) {
        if (!shift && !control && !alt)
            static_cast<TButtonPeer *>(focused)->DeliverClick();
        return true; // a button does not click itself on Shift+Enter
    }
    return false;
}

void TFormPeer::Command(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Esc, from the dialog manager: the Cancel button's click.
    if (id == IDCANCEL && !lParam) {
        if (TButtonPeer *cancel =
                FindButton([](const TButtonPeer *b, char16_t) { return b->cancel; }, 0))
            cancel->DeliverClick();
        return;
    }
    HWND control = reinterpret_cast<HWND>(lParam);
    if (!control || (HIWORD(wParam) != BN_CLICKED))
        return;
    for (const auto &peer : controls_)
        if (peer->Handle() == control)
            if (auto *button = dynamic_cast<TButtonPeer *>(peer.get()))
                return button->DeliverClick();
}

LRESULT CALLBACK TFormPeer::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *peer = reinterpret_cast<TFormPeer *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!peer)
        return DefDlgProcW(window, message, wParam, lParam);
    return peer->Message(message, wParam, lParam);
}

LRESULT TFormPeer::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (SurfaceMessage(nullptr, handle_, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_COMMAND:
        Command(wParam, lParam);
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_ENDSESSION:
        // The user logs off or the system shuts down: the loop ends, and the program with it.
        if (wParam && Application)
            Application->Terminate();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(handle_, &paint);
        PaintControls(dc, nullptr, ScrollOrigin());
        EndPaint(handle_, &paint);
        return 0;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            UpdateScrollBars();
        break;
    case WM_HSCROLL:
        Scroll(SB_HORZ, wParam);
        return 0;
    case WM_VSCROLL:
        Scroll(SB_VERT, wParam);
        return 0;
    case WM_DPICHANGED: {
        // Moved to a monitor of other pixels per inch: fonts and places for it, at the place the
        // system suggests.
        LayOut(HIWORD(wParam));
        const RECT *suggested = reinterpret_cast<const RECT *>(lParam);
        const SIZE size = OuterSize();
        SetWindowPos(handle_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateScrollBars();
        return 0;
    }
    default:
        break;
    }
    return DefDlgProcW(handle_, message, wParam, lParam);
}

// ---- modal showing ----

void TFormPeer::SetModalResult(int result)
{
    modalResult_ = result;
}

int TFormPeer::ShowModal()
{
    HWND previous = GetActiveWindow();
    modalResult_ = mrNone;
    // Shown modally, the window is owned by the one that was active: it stays above it and has
    // no task-bar button of its own.
    if (previous && previous != handle_)
        SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(previous));
    std::vector<HWND> disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    std::erase_if(disabled, [this](HWND window) {
        return window == handle_ || !IsWindowEnabled(window) || !IsWindowVisible(window) ||
               !TFormPeer::FromHandle(window);
    });
    for (HWND window : disabled)
        EnableWindow(window, FALSE);
    Show(SW_SHOWNORMAL);
    SetForegroundWindow(handle_);

    inModalLoop_ = true;
    MSG message;
    while (modalResult_ == mrNone && !(Application && Application->Terminated())) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            PostQuitMessage(got == 0 ? int(message.wParam) : 0); // for the outer loop
            if (Application)
                Application->Terminate();
            break;
        }
        if (Application && Application->Peer())
            Application->Peer()->Dispatch(message);
    }
    inModalLoop_ = false;
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel; // the application is terminating

    // The other windows are enabled before this one hides, so that the system activates the
    // previous one rather than another program's.
    for (HWND window : disabled)
        EnableWindow(window, TRUE);
    ShowWindow(handle_, SW_HIDE);
    if (previous && IsWindow(previous))
        SetActiveWindow(previous);
    return modalResult_;
}

void TFormPeer::Close()
{
    if (inModalLoop_) {
        SetModalResult(mrCancel);
        return;
    }
    ShowWindow(handle_, SW_HIDE);
    if (Application && Application->MainForm() == form_)
        Application->Terminate();
}

void TFormPeer::SetBounds(int left, int top, int width, int height)
{
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

TForm::TForm(TApplication *Owner) : peer_(std::make_unique<TFormPeer>(this))
{
    if (Owner)
        Owner->Own(this);
}

TForm::~TForm() = default;

void TForm::Loaded()
{
    peer_->Loaded();
}

void TForm::SetModalResult(int result)
{
    peer_->SetModalResult(result);
}

int TForm::ShowModal()
{
    return peer_->ShowModal();
}

void TForm::Close()
{
    peer_->Close();
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    peer_->SetBounds(left, top, width, height);
}

} // namespace toolkit
