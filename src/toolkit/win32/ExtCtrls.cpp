/*
 * Panels and images of the toolkit on Windows. A panel is a child window of its own: it paints its
 * bevels, then asks the form to paint the windowless controls whose parent it is, and passes
 * cursor and click messages to the form before its own handling. An image has no window: the form
 * calls its Paint on the surface it lies on, and its picture is loaded at the form's pixels per
 * inch and loaded again when that changes. TPanel and TImage only hand back their peers.
 */
#include "toolkit/win32/Peers.h"

namespace toolkit {

namespace {

const wchar_t PanelClass[] = L"NuveltStampwellPanel";

void RegisterPanelClass()
{
    // Set only on success, so a failed registration is tried again by the next panel.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = PanelClass;
    registered = RegisterClassExW(&windowClass) != 0;
}

// One bevel, 1 pixel wide, just inside rect, which then is the rect inside it. A lowered
// bevel is dark at its top and left edges, a raised one at its bottom and right.
void DrawBevel(HDC dc, RECT &rect, const std::string &bevel)
{
    // bvNone or an empty rect draws nothing and leaves rect as it was.
    if (bevel == "bvNone" || IsRectEmpty(&rect))
        return;
    // BF_ADJUST shrinks rect past the edge drawn, so the inner bevel lands inside the outer one.
    DrawEdge(dc, &rect, bevel == "bvLowered" ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
             BF_RECT | BF_ADJUST);
}

} // namespace

// A panel is a window: the arrow keys can give it the focus, and the labels on it are drawn
// by it.
TPanelPeer::TPanelPeer(TFormPeer *form, TControlPeer *parent) : TControlPeer(form, parent)
{
    RegisterPanelClass();
    // WS_CLIPCHILDREN keeps the panel's painting off its child windows.
    CreateHandle(PanelClass, WS_CLIPCHILDREN);
}

bool TPanelPeer::SetProperty(const TPropertyDescription &property)
{
    const std::string_view name = property.Name;
    if (name == "BevelOuter" || name == "BevelInner") {
        const String text = property.Text;
        (name == "BevelOuter" ? bevelOuter : bevelInner).assign(text.begin(), text.end());
        // Bevels span the whole client area, so all of it is repainted.
        InvalidateRect(handle_, nullptr, TRUE);
        return true;
    }
    return TControlPeer::SetProperty(property);
}

LRESULT TPanelPeer::Message(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The form first handles the cursor and clicks of windowless controls on this panel; handled
    // messages stop here.
    if (form_->SurfaceMessage(this, handle_, message, wParam, lParam, result))
        return result;
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(handle_, &paint);
        RECT rect;
        GetClientRect(handle_, &rect);
        DrawBevel(dc, rect, bevelOuter);
        DrawBevel(dc, rect, bevelInner);
        // Origin 0,0: bounds of controls on a panel are relative to it and do not scroll with the
        // window.
        form_->PaintControls(dc, this, {0, 0});
        EndPaint(handle_, &paint);
        return 0;
    }
    return TControlPeer::Message(message, wParam, lParam);
}

TImagePeer::TImagePeer(TFormPeer *form, TControlPeer *parent) : TControlPeer(form, parent) {}

bool TImagePeer::SetProperty(const TPropertyDescription &property)
{
    const std::string_view name = property.Name;
    if (name == "Picture") {
        const String text = property.Text;
        pictureName_.assign(text.begin(), text.end());
        // Dropping the picture makes AdjustBounds load the new one.
        picture_.reset();
        AdjustBounds();
        return true;
    }
    if (name == "Transparent") {
        transparent_ = property.Values[0] != 0;
        // Without AdjustBounds here, the image shows nothing until the next AdjustBounds loads it
        // again.
        picture_.reset();
        return true;
    }
    if (name == "AutoSize") {
        autoSize_ = property.Values[0] != 0;
        AdjustBounds();
        return true;
    }
    return TControlPeer::SetProperty(property);
}

// The picture at the screen's pixels per inch; AutoSize takes its size there.
void TImagePeer::AdjustBounds()
{
    const int pixelsPerInch = form_->PixelsPerInch();
    // Loaded when absent or when the window's pixels per inch differ from those it was loaded at.
    if (!picture_ || picturePixelsPerInch_ != pixelsPerInch) {
        picture_ = LoadPicture(pictureName_, pixelsPerInch, transparent_);
        picturePixelsPerInch_ = pixelsPerInch;
    }
    if (!autoSize_ || !picture_)
        return;
    // The bitmap's size divided by its scale is taken as 96-per-inch pixels: a 64-pixel width at
    // scale 2 and 144 per inch gives 32*144/96 = 48.
    const int width = MulDiv(picture_->width / picture_->scale, pixelsPerInch, 96);
    const int height = MulDiv(picture_->height / picture_->scale, pixelsPerInch, 96);
    if (bounds_.right - bounds_.left != width || bounds_.bottom - bounds_.top != height)
        SetBounds({bounds_.left, bounds_.top, bounds_.left + width, bounds_.top + height});
}

void TImagePeer::Paint(HDC dc, POINT origin)
{
    if (!picture_)
        return;
    HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ previous = SelectObject(source, picture_->bitmap);
    const int width = MulDiv(picture_->width / picture_->scale, form_->PixelsPerInch(), 96);
    const int height = MulDiv(picture_->height / picture_->scale, form_->PixelsPerInch(), 96);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The whole bitmap is stretched into the scaled size, blended through its per-pixel alpha,
    // offset by the surface's origin.
    GdiAlphaBlend(dc, bounds_.left + origin.x, bounds_.top + origin.y, width, height, source, 0, 0,
                  picture_->width, picture_->height, blend);
    SelectObject(source, previous);
    DeleteDC(source);
}

TPanel::TPanel(TPanelPeer *peer) : TControl(peer) {}

TPanelPeer *TPanel::Peer() const
{
    // The constructor takes only a TPanelPeer, so the cast holds.
    return static_cast<TPanelPeer *>(ControlPeer());
}

TImage::TImage(TImagePeer *peer) : TControl(peer) {}

TImagePeer *TImage::Peer() const
{
    return static_cast<TImagePeer *>(ControlPeer());
}

} // namespace toolkit
