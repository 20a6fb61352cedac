// The application object: one per process. It owns the windows made with it, knows the
// main window, runs the message loop and shows every error that escapes an event handler.
#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>
#include <exception>
#include <utility>

namespace toolkit {

class TForm;

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Qt takes its own options (-platform, -style, -display, ...) out of the command line;
    // argc and argv must outlive the application object.
    TApplication(int &argc, char **argv);
    // An application whose command line is the name alone.
    explicit TApplication(const char *programName);
    ~TApplication() override;

    // Start-up work of the identifier services on this thread.
    void Initialize();

    // The caption of the error box.
    void SetTitle(const QString &title);

    // Builds a window owned by the application and stores it in reference. The first
    // window made this way becomes the main window.
    template <class TFormClass> void CreateForm(TFormClass *&reference)
    {
        reference = nullptr;
        reference = new TFormClass(this);
        if (!mainForm_)
            MakeMainForm(reference);
    }
    // A window made with the application as owner: destroyed at shutdown at the latest.
    void Own(TForm *form);

    TForm *MainForm() const { return mainForm_; }
    void MakeMainForm(TForm *form);

    // Shows the main window and dispatches events until the application terminates;
    // returns the event loop's exit code (0 when there was no main window to run).
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The error box for the exception being handled (call from a catch block).
    void HandleException();
    // The error box: the message with a full stop, the title as caption, a stop icon, OK.
    void ShowException(const QString &message);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QString title_;
    QPointer<TForm> mainForm_;
    QList<QPointer<TForm>> forms_;
    bool comInitialized_ = false;
    bool terminated_ = false;
};

extern TApplication *Application;

// The message as the error box shows it: "." is appended when the code of its last
// character is above that of "." (letters and digits), not after ".", "!", ")" or a blank.
QString ErrorBoxText(const QString &message);

// Runs an event handler where the toolkit delivers the event: whatever it throws is shown
// in the error box and goes no further.
template <class Handler> void Deliver(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        if (Application)
            Application->HandleException();
    }
}

} // namespace toolkit
