// How a window is shown by Qt: a widget built from its description's table (a Qt Designer
// form laid out in pixels at the pixels per inch it records), with the behaviour the
// description cannot carry (see toolkit/Forms.h).
#pragma once

#include "toolkit/Forms.h"

#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QEventLoop;
class QKeyEvent;
class QScrollArea;

namespace toolkit {

class TButtonPeer;
class TControlPeer;

// Besides the description's properties (see toolkit/Forms.h), the window sets
//   DesignFamily   the face the description names when it is not installed (the window
//                  shows its stand-in from the start).
class TFormPeer : public QWidget {
    Q_OBJECT
public:
    explicit TFormPeer(TForm *form);
    ~TFormPeer() override;

    TForm *Form() const { return form_; }

    void SetModalResult(int result);
    int ShowModal();
    void Close();

    // Finishes building once the controls are made: fonts and positions for this screen,
    // scrolling, keyboard handling; then the window's OnCreate.
    void Loaded();

protected:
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
    TButtonPeer *FindButton(bool (*matches)(const TButtonPeer *, QChar), QChar letter) const;
    void WrapInScrollBox();
    void CenterOnceFramed();
    QPoint CentredFramePosition(const QMargins &frame) const;

    TForm *form_;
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

// The window that shows window; null for a widget that is no toolkit window.
TForm *FormOf(QWidget *window);

// The control that widget shows; null for a widget that is no toolkit control.
TControl *ControlOf(QWidget *widget);

// The installed face that stands in for family: the family itself when installed, else its
// metric-compatible stand-in (toolkit/FontStandIns.h).
QString StandInFamily(const QString &family);

// Converts the fonts of a description (faces, and point sizes at the description's
// PixelsPerInch) into installed faces at pixel heights for pixelsPerInch, and, when that
// changes the height of "0" in the window's font, moves and sizes every control in
// proportion.
void ScaleToPixelsPerInch(QWidget *form, int pixelsPerInch);

} // namespace toolkit
