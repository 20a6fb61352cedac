#include "toolkit/Accessible.h"

#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>

namespace toolkit {

namespace {

// A caption as it reads: "&New" -> "New", "&&" -> "&".
QString CaptionText(const QString &caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

// Runs a control's action once the screen reader's request has been answered: a click may
// open a modal window, whose loop must not hold the answer back.
template <class Action> void AfterRequest(QObject *control, Action action)
{
    QMetaObject::invokeMethod(control, action, Qt::QueuedConnection);
}

// A window: the main window is a frame; a window shown modally is a dialog with the modal
// state. The caption is the name.
class AccessibleForm : public QAccessibleWidget {
public:
    explicit AccessibleForm(TForm *form) : QAccessibleWidget(form, QAccessible::Window) {}

    QAccessible::Role role() const override
    {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        return state;
    }
};

// A button: its caption without the "&" as name, Press with the Alt+letter of its accelerator
// as key binding (the window handles accelerators itself, so Qt knows no shortcut for it).
class AccessibleButton : public QAccessibleWidget {
public:
    explicit AccessibleButton(TButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    TButton *button() const { return static_cast<TButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty())
            return CaptionText(button()->text());
        if (t == QAccessible::Accelerator)
            return AcceleratorText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.defaultButton = button()->isDefault();
        state.pressed = button()->isDown();
        return state;
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            return QAccessibleWidget::doAction(actionName);
        AfterRequest(button(), [button = QPointer<TButton>(button())] {
            if (button && button->isEnabled())
                button->click();
        });
    }
    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction() && !AcceleratorText().isEmpty())
            return {AcceleratorText()};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

private:
    QString AcceleratorText() const
    {
        const QChar letter = button()->Accelerator();
        if (letter.isNull())
            return {};
        return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(letter.unicode())))
            .toString(QKeySequence::NativeText);
    }
};

// A label reads as its text. One that does something when clicked (the About window's
// contact line) is a link whose Press action is the click; its hint is its description.
class AccessibleLabel : public QAccessibleWidget {
public:
    explicit AccessibleLabel(TLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    TLabel *label() const { return static_cast<TLabel *>(widget()); }

    QAccessible::Role role() const override
    {
        return label()->Clickable() ? QAccessible::Link : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }
    QStringList actionNames() const override
    {
        return label()->Clickable() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && label()->Clickable())
            AfterRequest(label(), [label = QPointer<TLabel>(label())] {
                if (label)
                    label->Click();
            });
    }
};

// A bevelled panel only decorates: a reader passes it by. One holding controls is a panel,
// an empty one (an etched rule) a separator; neither offers itself for the focus.
class AccessiblePanel : public QAccessibleWidget {
public:
    explicit AccessiblePanel(TPanel *panel) : QAccessibleWidget(panel, QAccessible::Pane) {}

    QAccessible::Role role() const override
    {
        return childCount() > 0 ? QAccessible::Pane : QAccessible::Separator;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        return state;
    }
    QStringList actionNames() const override { return {}; }
};

// A window's notice: text a reader says the moment the notice shows, whatever has the focus,
// as it says a desktop notification. The notice is no widget: nothing of it is on screen, it
// takes no place among the window's controls and never the focus. Its name is the text.
class Notice : public QObject {
public:
    explicit Notice(QWidget *window) : QObject(window) {}

    static Notice *Of(QWidget *window)
    {
        for (QObject *child : window->children())
            if (auto *notice = dynamic_cast<Notice *>(child))
                return notice;
        return new Notice(window);
    }

    QString text;
};

class AccessibleNotice : public QAccessibleObject {
public:
    explicit AccessibleNotice(Notice *notice) : QAccessibleObject(notice) {}

    Notice *notice() const { return static_cast<Notice *>(object()); }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(notice()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? notice()->text : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }
};

QAccessibleInterface *ToolkitAccessible(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<TForm *>(object))
        return new AccessibleForm(form);
    if (auto *button = qobject_cast<TButton *>(object))
        return new AccessibleButton(button);
    if (auto *label = qobject_cast<TLabel *>(object))
        return new AccessibleLabel(label);
    if (auto *panel = qobject_cast<TPanel *>(object))
        return new AccessiblePanel(panel);
    if (auto *notice = dynamic_cast<Notice *>(object))
        return new AccessibleNotice(notice);
    return nullptr;
}

// The focused control, told to readers as having taken the focus.
void AnnounceTheFocus()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return; // no window of ours is active: whatever takes the focus later is heard
    QAccessibleEvent event(focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// Qt tells an observer that accessibility is on before its bridge has joined the bus, within
// the same call: what Qt sends from the observer itself is lost, from the next turn of the
// event loop on it is heard.
class FocusOnConnecting : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        const bool connecting = active && !active_;
        active_ = active;
        if (connecting)
            QTimer::singleShot(0, QApplication::instance(), AnnounceTheFocus);
    }

private:
    bool active_ = false;
};

} // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = (QAccessible::installFactory(ToolkitAccessible), true);
    Q_UNUSED(installed);
}

void AnnounceTheFocusOnConnecting()
{
    static FocusOnConnecting observer;
    QAccessible::installActivationObserver(&observer);
}

void Announce(const QString &text)
{
    // The reader's user is at the active window; with none active, nobody is there to hear.
    QWidget *window = QApplication::activeWindow();
    if (!window)
        return;
    Notice *notice = Notice::Of(window);
    notice->text = text;
    // The name first, so that a reader which keeps names does not say the previous one.
    QAccessibleEvent named(notice, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace toolkit
