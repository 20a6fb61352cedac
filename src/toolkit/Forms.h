// A window built from its stored description (a Qt Designer form laid out in pixels at the
// pixels per inch it records), with the behaviour the description cannot carry: placement,
// scaling to the screen, scrolling when too small, the dialog keys and modal showing.
#pragma once

#include "toolkit/Classes.h"

#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QEventLoop;
class QKeyEvent;
class QScrollArea;

namespace toolkit {

class TApplication;
class TButton;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// The description's dynamic properties that the toolkit reads:
//   Position       "poScreenCenter" centres the window's frame on the primary screen when
//                  it is first shown; anything else keeps the stored place.
//   AutoScroll     true: scroll bars appear when the window is smaller than its controls.
//   PixelsPerInch  the pixels per inch the description was laid out at (96 when missing);
//                  its point sizes stand for pixel heights at that density.
//   TextHeight     the height of "0" in the window's font there (13 at 96 for 8 pt).
// and that it sets:
//   DesignFamily   the face the description names when it is not installed (the window
//                  shows its stand-in from the start).
// and of its controls:
//   TabOrder       the place in the order of Tab and the arrow keys, from 0.
//   TabStop        false: Tab passes the control by; the arrow keys still reach it.
//   Cursor         a cursor number of the screen's cursor table (see Screen.h).
class TForm : public QWidget, public TObject {
    Q_OBJECT
public:
    // A window owned by the application object (or by nobody, for a null owner).
    explicit TForm(TApplication *Owner);
    ~TForm() override;

    void SetModalResult(int result);

    // Shows the window, as a dialog of the active window, with every other window disabled
    // and runs a nested event loop until its modal result is set (mrCancel when the
    // application terminates meanwhile); then hides it and activates the window that was
    // active before. Returns the modal result.
    int ShowModal();

    // Closes the window: a modal one ends its showing with mrCancel; the main window ends
    // the application.
    void Close();

    // The window is built: raised once, by Loaded().
    TNotifyEvent OnCreate;
    // The copy key (Ctrl+C) was pressed where there is nothing selected to copy: on a button,
    // or in a memo without a selection. Sender is the focused control. While nothing handles
    // it, the key does what it always did.
    TNotifyEvent OnCopyNothingSelected;

protected:
    // Finishes building after setupUi(): fonts and positions for this screen, scrolling,
    // keyboard handling; then OnCreate. Derived windows call it last in their constructor.
    void Loaded();

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PrepareControl(QWidget *control);
    void TakeFocusOrder(const QList<QWidget *> &controls);
    bool DialogKey(QWidget *focus, const QKeyEvent *key);
    bool CopyKey(QWidget *focus, const QKeyEvent *key);
    QList<QWidget *> FocusOrder(bool tabStopsOnly) const;
    void SelectNext(QWidget *from, bool forward, bool tabStopsOnly);
    TButton *FindButton(bool (*matches)(const TButton *, QChar), QChar letter) const;
    void WrapInScrollBox();
    void CenterOnceFramed();
    QPoint CentredFramePosition(const QMargins &frame) const;

    QList<QPointer<QWidget>> focusOrder_;
    int modalResult_ = mrNone;
    QEventLoop *modalLoop_ = nullptr;
    QWidget *client_ = this;
    QScrollArea *scrollBox_ = nullptr;
    bool centerOnScreen_ = false;
    bool placed_ = false;
    static constexpr int maxFramedPlacings = 3;
    int framedPlacings_ = 0;
};

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// The installed face that stands in for family: the family itself when installed, else a
// metric-compatible face ("MS Sans Serif" and "Arial" -> "Liberation Sans", "Times New
// Roman" -> "Liberation Serif", "Verdana" -> "DejaVu Sans").
QString StandInFamily(const QString &family);

// Converts the fonts of a description (faces, and point sizes at the description's
// PixelsPerInch) into installed faces at pixel heights for pixelsPerInch, and, when that
// changes the height of "0" in the window's font, moves and sizes every control in
// proportion.
void ScaleToPixelsPerInch(QWidget *form, int pixelsPerInch);

} // namespace toolkit
