#include "toolkit/qt/Forms.h"

#include "toolkit/Application.h"
#include "toolkit/FontStandIns.h"
#include "toolkit/qt/Application.h"
#include "toolkit/qt/Controls.h"
#include "toolkit/qt/Dialogs.h"
#include "toolkit/qt/Screen.h"
#include "toolkit/qt/StdCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// What a description that does not record its PixelsPerInch was laid out at.
constexpr int DefaultPixelsPerInch = 96;
constexpr int HintHidePause = 2500; // milliseconds a hint stays up

// Widgets that a description placed, as opposed to the inner parts of composite controls.
bool IsControl(const QWidget *widget)
{
    const QString name = widget->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

QList<QWidget *> ControlsOf(const QWidget *parent)
{
    QList<QWidget *> controls;
    for (QWidget *widget : parent->findChildren<QWidget *>())
        if (IsControl(widget) && !widget->isWindow())
            controls.append(widget);
    return controls;
}

// The pixels per inch the window's description was laid out at.
int DesignPixelsPerInch(const QWidget *form)
{
    const int stored = form->property("PixelsPerInch").toInt();
    return stored > 0 ? stored : DefaultPixelsPerInch;
}

// The pixel height a description's point size stands for where it was laid out (8 pt ->
// 11 px at 96 dpi, 13 px at 120).
int DesignPixelSize(const QFont &font, int designPixelsPerInch)
{
    return font.pixelSize() > 0 ? font.pixelSize()
                                : MulDiv(font.pointSize(), designPixelsPerInch, 72);
}

QFont InstalledFont(QFont font, int pixelSize)
{
    font.setFamilies({StandInFamily(font.family())});
    font.setPixelSize(std::max(1, pixelSize));
    return font;
}

// The edges of every control move in proportion; sizes follow from the moved edges.
QRect ScaledRect(const QRect &rect, int numerator, int denominator)
{
    const int left = MulDiv(rect.x(), numerator, denominator);
    const int top = MulDiv(rect.y(), numerator, denominator);
    const int right = MulDiv(rect.x() + rect.width(), numerator, denominator);
    const int bottom = MulDiv(rect.y() + rect.height(), numerator, denominator);
    return QRect(left, top, right - left, bottom - top);
}

// Scrolls the controls as one; takes no focus and leaves every key to the window.
class ScrollBox : public QScrollArea {
public:
    explicit ScrollBox(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        viewport()->setBackgroundRole(QPalette::Window);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
};

bool IsButton(const QWidget *widget)
{
    return qobject_cast<const TButtonPeer *>(widget) != nullptr;
}

// Keys the focused control keeps for itself; the rest are the window's.
bool ControlWantsKey(const QWidget *focus, const QKeyEvent *key)
{
    if (qobject_cast<const TMemoPeer *>(focus))
        return key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
    return false;
}

} // namespace

int MulDiv(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

QString StandInFamily(const QString &family)
{
    // Asking fontconfig whether a face is installed costs more than building a window, and
    // the answer does not change while the program runs.
    static QHash<QString, QString> answers;
    if (const auto known = answers.constFind(family); known != answers.cend())
        return *known;
    QString standIn = family;
    if (!QFontDatabase::hasFamily(family))
        for (const TFontStandIn &entry : FontStandIns)
            if (family.compare(QStringView(entry.family), Qt::CaseInsensitive) == 0)
                standIn = QStringView(entry.standIn).toString();
    answers.insert(family, standIn);
    return standIn;
}

void ScaleToPixelsPerInch(QWidget *form, int pixelsPerInch)
{
    const int designPixelsPerInch = DesignPixelsPerInch(form);
    const QFont designFont = form->font();
    const int designPixels = DesignPixelSize(designFont, designPixelsPerInch);
    const QString designFamily = form->property("DesignFamily").isValid()
                                     ? form->property("DesignFamily").toString()
                                     : designFont.family();
    const bool faceInstalled = StandInFamily(designFamily) == designFamily;
    // The stored text height belongs to the face the window was laid out with; a stand-in
    // face is measured at the design size instead, so the description's own pixels per inch
    // never moves a control.
    const int storedTextHeight = form->property("TextHeight").toInt();
    const int designTextHeight =
        faceInstalled && storedTextHeight > 0
            ? storedTextHeight
            : QFontMetrics(InstalledFont(designFont, designPixels)).height();

    QList<QWidget *> ownFonts;
    for (QWidget *control : ControlsOf(form))
        if (control->testAttribute(Qt::WA_SetFont))
            ownFonts.append(control);
    QList<int> ownDesignPixels;
    for (const QWidget *control : ownFonts)
        ownDesignPixels.append(DesignPixelSize(control->font(), designPixelsPerInch));

    const QFont windowFont =
        InstalledFont(designFont, MulDiv(designPixels, pixelsPerInch, designPixelsPerInch));
    form->setFont(windowFont);
    const int textHeight = QFontMetrics(windowFont).height();

    for (qsizetype i = 0; i < ownFonts.size(); ++i)
        ownFonts[i]->setFont(InstalledFont(
            ownFonts[i]->font(), MulDiv(ownDesignPixels[i], textHeight, designTextHeight)));
    if (textHeight == designTextHeight)
        return;
    for (QWidget *control : ControlsOf(form))
        control->setGeometry(ScaledRect(control->geometry(), textHeight, designTextHeight));
}

TFormPeer::TFormPeer(TForm *form) : QWidget(nullptr, Qt::Window), form_(form) {}

TFormPeer::~TFormPeer() = default;

void TFormPeer::Loaded()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ScaleToPixelsPerInch(this,
                         screen ? qRound(screen->logicalDotsPerInch()) : DesignPixelsPerInch(this));
    centerOnScreen_ = property("Position").toString() == QLatin1String("poScreenCenter");
    const QList<QWidget *> controls = ControlsOf(this);
    for (QWidget *control : controls)
        PrepareControl(control);
    TakeFocusOrder(controls);
    if (property("AutoScroll").toBool())
        WrapInScrollBox();
    for (qsizetype i = 1; i < focusOrder_.size(); ++i)
        QWidget::setTabOrder(focusOrder_[i - 1], focusOrder_[i]);
    if (const QList<QWidget *> tabStops = FocusOrder(true); !tabStops.isEmpty())
        tabStops.first()->setFocus(Qt::OtherFocusReason); // the window opens with it focused
    for (QWidget *widget : findChildren<QWidget *>())
        widget->installEventFilter(this);

    if (form_->OnCreate)
        Deliver([this] { form_->OnCreate(form_); });
}

void TFormPeer::PrepareControl(QWidget *control)
{
    // Accelerators are the window's business (see DialogKey), not Qt's shortcuts.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setShortcut(QKeySequence());
    if (auto *label = qobject_cast<TLabelPeer *>(control))
        label->AdjustBounds();
    if (const QVariant cursor = control->property("Cursor"); cursor.isValid())
        AttachCursor(Screen(), control, cursor.toInt());
    if (!control->toolTip().isEmpty() && control->toolTipDuration() < 0)
        control->setToolTipDuration(HintHidePause);
}

// Tab and the arrow keys follow each control's TabOrder in the description.
void TFormPeer::TakeFocusOrder(const QList<QWidget *> &controls)
{
    QList<QWidget *> focusable;
    for (QWidget *control : controls)
        if (control->focusPolicy() != Qt::NoFocus)
            focusable.append(control);
    std::stable_sort(focusable.begin(), focusable.end(), [](const QWidget *a, const QWidget *b) {
        return a->property("TabOrder").toInt() < b->property("TabOrder").toInt();
    });
    for (QWidget *control : focusable)
        focusOrder_.append(control);
}

void TFormPeer::WrapInScrollBox()
{
    scrollBox_ = new ScrollBox(this);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("qt_client_area"));
    QSize extent;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child == scrollBox_ || child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        child->setParent(client_);
        child->setVisible(!hidden);
        extent =
            extent.expandedTo(QSize(child->x() + child->width(), child->y() + child->height()));
    }
    client_->setMinimumSize(extent);
    scrollBox_->setWidget(client_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollBox_);

    // A control that takes the focus is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && client_->isAncestorOf(now))
            scrollBox_->ensureWidgetVisible(now, 0, 0);
    });
}

QList<QWidget *> TFormPeer::FocusOrder(bool tabStopsOnly) const
{
    QList<QWidget *> order;
    for (QWidget *widget : focusOrder_) {
        if (!widget || !widget->isEnabled() || widget->isHidden())
            continue;
        const QVariant tabStop = widget->property("TabStop");
        if (!tabStopsOnly || !tabStop.isValid() || tabStop.toBool())
            order.append(widget);
    }
    return order;
}

void TFormPeer::SelectNext(QWidget *from, bool forward, bool tabStopsOnly)
{
    const QList<QWidget *> order = FocusOrder(tabStopsOnly);
    if (order.isEmpty())
        return;
    qsizetype index = order.indexOf(from);
    if (index < 0)
        index = forward ? -1 : 0;
    const qsizetype next = (index + (forward ? 1 : order.size() - 1)) % order.size();
    order[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

TButtonPeer *TFormPeer::FindButton(bool (*matches)(const TButtonPeer *, QChar), QChar letter) const
{
    for (TButtonPeer *button : findChildren<TButtonPeer *>())
        if (button->window() == this && button->isVisible() && button->isEnabled() &&
            matches(button, letter))
            return button;
    return nullptr;
}

bool TFormPeer::DialogKey(QWidget *focus, const QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const QString text = key->text();
    const QChar letter = key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z
                             ? QChar(QLatin1Char(static_cast<char>(key->key())))
                             : QChar();
    const auto byAccelerator = [](const TButtonPeer *button, QChar wanted) {
        return !wanted.isNull() && button->Accelerator() == wanted;
    };
    auto click = [](TButtonPeer *button) {
        if (!button)
            return false;
        button->click();
        return true;
    };

    if (CopyKey(focus, key))
        return true;
    // Alt with a caption's letter clicks that button wherever the focus is.
    if (alt && !control && click(FindButton(byAccelerator, letter)))
        return true;
    if (ControlWantsKey(focus, key))
        return false;

    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!control && !alt)
            SelectNext(focus, key->key() == Qt::Key_Tab && !shift, true);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (alt)
            return false;
        SelectNext(focus, key->key() == Qt::Key_Right || key->key() == Qt::Key_Down, false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift || control || alt)
            return IsButton(focus); // a button must not click itself on Shift+Enter
        if (IsButton(focus))
            return click(static_cast<TButtonPeer *>(focus));
        return click(FindButton([](const TButtonPeer *b, QChar) { return b->isDefault(); }, {}));
    case Qt::Key_Escape:
        if (shift || control || alt)
            return false;
        return click(FindButton([](const TButtonPeer *b, QChar) { return b->Cancel(); }, {}));
    default:
        break;
    }
    // A caption's letter alone clicks its button while a button has the focus.
    if (!alt && !control && IsButton(focus) && !text.isEmpty())
        return click(FindButton(byAccelerator, letter));
    return false;
}

bool TFormPeer::CopyKey(QWidget *focus, const QKeyEvent *key)
{
    if (!key->matches(QKeySequence::Copy) || !form_->OnCopyNothingSelected)
        return false;
    const auto *memo = qobject_cast<const TMemoPeer *>(focus);
    if (memo ? memo->textCursor().hasSelection() : !IsButton(focus))
        return false; // a selection is copied as always
    Deliver([&] { form_->OnCopyNothingSelected(ControlOf(focus)); });
    return true;
}

bool TFormPeer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
        static_cast<QWidget *>(watched)->window() == this)
        return DialogKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
    if ((event->type() == QEvent::Expose || event->type() == QEvent::Move) &&
        watched == windowHandle())
        CenterOnceFramed();
    return QWidget::eventFilter(watched, event);
}

// The description's face takes its stand-in the moment it is set, before any control is
// built with it: a face that is not installed would make Qt search all faces for a fallback,
// and load one that no control ends up using.
void TFormPeer::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    const QString family = font().family();
    const QString standIn = StandInFamily(family);
    if (standIn == family)
        return;
    setProperty("DesignFamily", family);
    QFont installed = font();
    installed.setFamilies({standIn});
    setFont(installed);
}

void TFormPeer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (centerOnScreen_ && !placed_) {
        move(CentredFramePosition(QMargins()));
        placed_ = true;
        framedPlacings_ = 0;
        windowHandle()->installEventFilter(this);
    }
}

// The window is placed before the window manager frames it; once framed, the frame is centred
// again and checked on the window's next moves. The window's own geometry is used, not the
// widget's: the widget learns its frame later than the window does, and a move computed from
// it puts the frame a title bar too high. A few tries at most, so that a window manager that
// places windows its own way is never fought; a window maximised or minimised meanwhile is
// left alone.
void TFormPeer::CenterOnceFramed()
{
    QWindow *handle = windowHandle();
    const QMargins frame = handle->frameMargins();
    const bool normal = windowState() == Qt::WindowNoState;
    if (normal && frame.isNull())
        return; // not framed yet
    const QPoint wanted = CentredFramePosition(frame);
    if (!normal || handle->framePosition() == wanted || framedPlacings_ == maxFramedPlacings) {
        handle->removeEventFilter(this);
        return;
    }
    ++framedPlacings_;
    handle->setPosition(wanted + QPoint(frame.left(), frame.top()));
}

QPoint TFormPeer::CentredFramePosition(const QMargins &frame) const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return pos();
    const QRect area = screen->geometry();
    const int frameWidth = width() + frame.left() + frame.right();
    const int frameHeight = height() + frame.top() + frame.bottom();
    return {area.x() + std::max(0, (area.width() - frameWidth) / 2),
            area.y() + std::max(0, (area.height() - frameHeight) / 2)};
}

void TFormPeer::SetModalResult(int result)
{
    modalResult_ = result;
    if (modalLoop_ && result != mrNone)
        modalLoop_->exit();
}

int TFormPeer::ShowModal()
{
    QPointer<QWidget> previous = QApplication::activeWindow();
    modalResult_ = mrNone;
    // Shown modally, the window is a dialog of the one that was active: the window manager
    // keeps it above that window and gives it no task-bar entry of its own.
    if (windowType() != Qt::Dialog)
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    winId();
    if (previous && previous->windowHandle())
        windowHandle()->setTransientParent(previous->windowHandle());
    show();
    raise();
    activateWindow();

    QEventLoop loop;
    modalLoop_ = &loop;
    if (!Application || !Application->Terminated())
        ExecModal(this, [&loop] { return loop.exec(QEventLoop::DialogExec); });
    modalLoop_ = nullptr;
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel; // the application is terminating

    hide();
    setWindowModality(Qt::NonModal);
    if (previous)
        previous->activateWindow();
    return modalResult_;
}

void TFormPeer::Close()
{
    if (modalLoop_) {
        SetModalResult(mrCancel);
        return;
    }
    hide();
    if (Application && Application->MainForm() == form_)
        Application->Terminate();
}

void TFormPeer::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Close();
}

TForm *FormOf(QWidget *window)
{
    const auto *peer = qobject_cast<const TFormPeer *>(window);
    return peer ? peer->Form() : nullptr;
}

TControl *ControlOf(QWidget *widget)
{
    const auto *peer = dynamic_cast<const TControlPeer *>(widget);
    return peer ? peer->Control() : nullptr;
}

TControl::TControl(TControlPeer *peer) : peer_(peer)
{
    peer->SetControl(this);
}

String TControl::Name() const
{
    return FromQString(peer_->Widget()->objectName());
}

void TControl::SetName(const String &name)
{
    peer_->Widget()->setObjectName(ToQString(name));
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    peer_->Widget()->setGeometry(left, top, width, height);
}

void TControl::SetHint(const String &hint)
{
    peer_->Widget()->setToolTip(ToQString(hint));
}

void TControl::SetFocus()
{
    peer_->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const
{
    return peer_->Widget()->hasFocus();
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
    peer_->setGeometry(left, top, width, height);
}

} // namespace toolkit
