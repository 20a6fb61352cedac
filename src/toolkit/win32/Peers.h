// How the toolkit's windows and controls are shown by Win32. Buttons, the memo and panels are
// child windows of the system's own classes (BUTTON, EDIT) or of ours (a panel draws its
// bevels); labels and pictures are no windows at all: the window or panel they sit on draws
// them, so that they are transparent over whatever is behind them, as the descriptions want.
// The window itself is a dialog of the system's dialog manager (a class of ours whose default
// procedure is DefDlgProc), which does the keyboard interface of a dialog: Tab, the arrow
// keys, Enter on the default button, Esc, mnemonics, and keeping the focus across activation.
#pragma once

#include "toolkit/Application.h"
#include "toolkit/Controls.h"
#include "toolkit/Descriptions.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/Menus.h"
#include "toolkit/Screen.h"
#include "toolkit/StdCtrls.h"

// commctrl.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <memory>
#include <string>
#include <vector>

namespace toolkit {

// The toolkit's text as the wide strings of the Win32 API, which are the same UTF-16.
inline const wchar_t *Wide(const String &text)
{
    return reinterpret_cast<const wchar_t *>(text.c_str());
}
inline String FromWide(const wchar_t *text, std::size_t length)
{
    return String(reinterpret_cast<const char16_t *>(text), length);
}

class TFormPeer;

// A picture of the executable's table, ready to draw: 32-bit pixels with alpha (0 where the
// picture is transparent), premultiplied.
struct TPicture {
    HBITMAP bitmap = nullptr;
    int width = 0;  // in the picture's own pixels
    int height = 0; // in the picture's own pixels
    int scale = 1;  // 2 for a double-size variant: it stands for width / 2 by height / 2
    ~TPicture();
};

// The picture name (its double-size variant where the screen has more than 96 pixels per
// inch and the table has one), its pixels of the colour of its bottom-left pixel transparent
// when transparent is set. Null when the table has no such picture.
std::unique_ptr<TPicture> LoadPicture(const std::string &name, int pixelsPerInch, bool transparent);

// The cursor a table entry holds: a handle of the system's, which is never destroyed (the
// system shares cursors loaded from resources).
class TCursorPeer {
public:
    explicit TCursorPeer(::HCURSOR handle) : handle_(handle) {}
    ::HCURSOR Handle() const { return handle_; }

private:
    ::HCURSOR handle_;
};

class TScreenPeer {};

// The cursor that the screen's table holds for index; the arrow when it holds none.
::HCURSOR CursorOf(int index);

// What every control's peer has: its place in the description and on screen, its font, hint
// and cursor. A windowed control has a window; the others are drawn by their parent.
class TControlPeer {
public:
    TControlPeer(TFormPeer *form, TControlPeer *parent);
    TControlPeer(const TControlPeer &) = delete;
    TControlPeer &operator=(const TControlPeer &) = delete;
    virtual ~TControlPeer();

    TControl *Control() const { return control_; }
    void SetControl(TControl *control) { control_ = control; }
    TFormPeer *Form() const { return form_; }
    TControlPeer *Parent() const { return parent_; }
    HWND Handle() const { return handle_; }

    // The window the control is drawn on: its own, or its parent's (the form's or a panel's).
    HWND Surface() const;

    // A property of the description; false when the control does not read it.
    virtual bool SetProperty(const TPropertyDescription &property);

    // Sizes the control to what it shows (labels and pictures with AutoSize).
    virtual void AdjustBounds() {}
    // Draws a windowless control on its parent's surface, offset by origin.
    virtual void Paint(HDC, POINT) {}
    // Whether the control takes a click, for a windowless control.
    virtual bool Clickable() const { return false; }
    virtual void Click() {}
    // Whether the dialog keys may move the focus onto the control.
    virtual bool Focusable() const { return handle_ != nullptr; }

    // Moves the control: bounds are in pixels of its parent's client area.
    void SetBounds(const RECT &bounds);
    const RECT &Bounds() const { return bounds_; }
    // The bounds the description gives, at its pixels per inch.
    RECT designBounds{};
    bool boundsGiven = false;

    // The font the control's text shows in: its own, or its window's.
    HFONT Font() const;
    void SetOwnFont(HFONT font);
    // The control's own font as the description gives it: face (empty for the window's),
    // point size (0 for the window's), weight, italic, underline.
    std::wstring fontFace;
    int fontPoints = 0;
    int fontBold = -1, fontItalic = -1, fontUnderline = -1;
    bool HasOwnFont() const { return !fontFace.empty() || fontPoints > 0 || fontBold >= 0; }

    String name;
    String hint;
    String accessibleName;
    int tabOrder = 1000;
    bool tabStop = true;
    int cursor = 0; // 0: none of its own (the arrow)

protected:
    // Makes the control's window, a child of its parent's surface.
    void CreateHandle(const wchar_t *className, DWORD style, DWORD extendedStyle = 0);
    // The bounds as the window is placed: the form's scrolling applied to the form's children.
    void PlaceHandle();

    TFormPeer *form_;
    TControlPeer *parent_;
    HWND handle_ = nullptr;
    WNDPROC systemProcedure_ = nullptr;
    bool nameAnnotated_ = false;
    RECT bounds_{};
    HFONT ownFont_ = nullptr;
    TControl *control_ = nullptr;

    // The windowed control's messages, before the system's class sees them.
    virtual LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SystemMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM);
    friend class TFormPeer;
};

class TButtonPeer : public TControlPeer {
public:
    TButtonPeer(TFormPeer *form, TControlPeer *parent);
    bool SetProperty(const TPropertyDescription &property) override;

    void SetCaption(const String &caption);
    String Caption() const;
    char16_t Accelerator() const;
    // The click, by the mouse, the keys or a program: the modal result first, then OnClick.
    void DeliverClick();

    bool isDefault = false;
    bool cancel = false;
    int modalResult = 0;
};

class TBitBtnPeer : public TButtonPeer {
public:
    TBitBtnPeer(TFormPeer *form, TControlPeer *parent);
    ~TBitBtnPeer() override;
    bool SetProperty(const TPropertyDescription &property) override;
    // Shows the glyph at the size for pixelsPerInch.
    void ShowGlyph(int pixelsPerInch);

private:
    std::string glyph_;
    HIMAGELIST images_ = nullptr;
};

class TMemoPeer : public TControlPeer {
public:
    TMemoPeer(TFormPeer *form, TControlPeer *parent);

    void AddLine(const String &text);
    String Text() const; // lines separated by "\n"
    void SetText(const String &text);
    std::vector<String> Lines() const;
    int CaretLine() const;
    bool HasSelection() const;

protected:
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    String RawText() const; // as the edit holds it, CR LF between lines
    void ShowContextMenu(POINT screen, bool fromKeyboard);
    int LineAt(POINT client) const;
};

class TLabelPeer : public TControlPeer {
public:
    TLabelPeer(TFormPeer *form, TControlPeer *parent);
    bool SetProperty(const TPropertyDescription &property) override;
    void AdjustBounds() override;
    void Paint(HDC dc, POINT origin) override;
    bool Clickable() const override;
    void Click() override;
    bool Focusable() const override { return false; }

    void SetCaption(const String &caption);

    String caption;
    bool autoSize = true;
    bool wordWrap = false;
    bool alignRight = false;
};

class TPanelPeer : public TControlPeer {
public:
    TPanelPeer(TFormPeer *form, TControlPeer *parent);
    bool SetProperty(const TPropertyDescription &property) override;

    std::string bevelOuter = "bvRaised";
    std::string bevelInner = "bvNone";

protected:
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TImagePeer : public TControlPeer {
public:
    TImagePeer(TFormPeer *form, TControlPeer *parent);
    bool SetProperty(const TPropertyDescription &property) override;
    void AdjustBounds() override;
    void Paint(HDC dc, POINT origin) override;
    bool Focusable() const override { return false; }

private:
    std::string pictureName_;
    bool transparent_ = false;
    bool autoSize_ = false;
    std::unique_ptr<TPicture> picture_;
    int picturePixelsPerInch_ = 0;
};

// A window of the toolkit: a dialog of the system's dialog manager on a class of ours.
class TFormPeer {
public:
    explicit TFormPeer(TForm *form);
    TFormPeer(const TFormPeer &) = delete;
    TFormPeer &operator=(const TFormPeer &) = delete;
    ~TFormPeer();

    TForm *Form() const { return form_; }
    HWND Handle() const { return handle_; }

    bool SetProperty(const TPropertyDescription &property);
    // Takes peer, a control of this window; it goes when the window goes.
    template <class Peer> Peer *Keep(std::unique_ptr<Peer> peer)
    {
        Peer *kept = peer.get();
        controls_.push_back(std::move(peer));
        return kept;
    }

    void Loaded();
    void Show(int showCommand);
    void SetModalResult(int result);
    int ShowModal();
    void Close();
    void SetBounds(int left, int top, int width, int height);

    // The window's own keys, offered before the dialog manager's: true when taken.
    bool OwnKey(const MSG &message);

    // Draws and hit-tests the windowless controls of surface (the window or a panel).
    void PaintControls(HDC dc, const TControlPeer *surface, POINT origin);
    TControlPeer *ControlAt(const TControlPeer *surface, POINT client);
    // A windowless control's messages, on the surface it is drawn on.
    bool SurfaceMessage(const TControlPeer *surface, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam, LRESULT &result);

    HFONT WindowFont() const { return font_; }
    int PixelsPerInch() const { return pixelsPerInch_; }
    POINT ScrollOrigin() const { return {-scrollX_, -scrollY_}; }
    void ScrollIntoView(const TControlPeer *control);
    // The hint of control, shown by the window's tool-tip.
    void ShowHint(TControlPeer *control);
    // Sets the place of a windowless control again (its text or size changed).
    void ControlMoved(TControlPeer *control, const RECT &before);

    static TFormPeer *FromHandle(HWND window);

private:
    static LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(WPARAM wParam, LPARAM lParam);
    TButtonPeer *FindButton(bool (*matches)(const TButtonPeer *, char16_t), char16_t letter) const;
    std::vector<TControlPeer *> FocusOrder() const;
    void LayOut(int pixelsPerInch);
    void UpdateScrollBars();
    void ScrollTo(int x, int y);
    void Scroll(int bar, WPARAM request);
    SIZE OuterSize() const;
    void CenterOnScreen();

    TForm *form_;
    HWND handle_ = nullptr;
    HWND toolTip_ = nullptr;
    std::vector<std::unique_ptr<TControlPeer>> controls_;
    String caption_;
    SIZE designClient_{};
    std::wstring fontFace_ = L"MS Sans Serif";
    int fontPoints_ = 8;
    int fontBold_ = 0, fontItalic_ = 0, fontUnderline_ = 0;
    int designPixelsPerInch_ = 96;
    int designTextHeight_ = 0;
    bool centerOnScreen_ = false;
    bool autoScroll_ = false;
    bool placed_ = false;
    bool loaded_ = false;
    HFONT font_ = nullptr;
    int pixelsPerInch_ = 96;
    SIZE client_{};
    SIZE extent_{};
    int scrollX_ = 0, scrollY_ = 0;
    int modalResult_ = mrNone;
    bool inModalLoop_ = false;
    friend class TControlPeer;
};

class TApplicationPeer {
public:
    TApplicationPeer();
    ~TApplicationPeer();

    HWND Handle() const { return handle_; }
    std::vector<TFormPeer *> forms;
    TFormPeer *mainForm = nullptr;
    std::string iconName;

    // One message: the window's own keys, then the dialog manager, then the window.
    void Dispatch(MSG &message);
    // Forgets a window that goes.
    void Forget(TFormPeer *form);

private:
    HWND handle_ = nullptr;
};

// The pixels per inch of window's monitor (the system's when the system cannot tell per
// monitor).
int PixelsPerInchOf(HWND window);

// The context menu's items as the menu shows them.
class TMenuSession;
class TMenuItemPeer {
public:
    TMenuItemPeer(TMenuSession *session, HMENU menu, UINT id, int position);
    TMenuSession *session;
    HMENU menu;    // the menu the item is an entry of
    UINT id;       // 0 for the context menu itself
    int position;  // its place in menu
    HMENU submenu; // the menu of its entries, once it has any
};

// The menu a context menu starts from, and how the chosen entry finds its item.
class TMenuSession {
public:
    TMenuSession();
    ~TMenuSession();
    TMenuItem *Root() { return &root_; }
    HMENU Menu() const { return menu_; }
    UINT NextId() { return nextId_++; }
    void Register(UINT id, TMenuItem *item) { items_.push_back({id, item}); }
    TMenuItem *Item(UINT id) const;

private:
    HMENU menu_;
    UINT nextId_ = 0x1000;
    std::vector<std::pair<UINT, TMenuItem *>> items_;
    TMenuItem root_;
};

} // namespace toolkit
