#include "toolkit/Accessible.h"

#include "toolkit/ExtCtrls.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>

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
    explicit AccessibleLabel(TLabel *label) : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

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
    return nullptr;
}

// The control whose description carries an announcement, and its own description.
QPointer<QWidget> announcer;
QString ownDescription;

} // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = (QAccessible::installFactory(ToolkitAccessible), true);
    Q_UNUSED(installed);
}

void Announce(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (focus != announcer) {
        if (announcer)
            announcer->setAccessibleDescription(ownDescription);
        announcer = focus;
        ownDescription = focus->accessibleDescription();
        QObject::connect(
            qApp, &QApplication::focusChanged, focus,
            [] {
                if (announcer)
                    announcer->setAccessibleDescription(ownDescription);
                announcer = nullptr;
            },
            Qt::SingleShotConnection);
    }
    focus->setAccessibleDescription(text);
}

} // namespace toolkit
