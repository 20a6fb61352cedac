// The application object: one per process. It owns the windows made with it, knows the
// main window, runs the message loop and shows every error that escapes an event handler.
#pragma once

#include "toolkit/Classes.h"

#include <memory>
#include <utility>

namespace toolkit {

class TForm;
class TApplicationPeer;

class TApplication {
public:
    // The system's own options (with Qt: -platform, -style, -display, ...) are taken out of
    // the command line; argc and argv must outlive the application object.
    TApplication(int &argc, char **argv);
    // An application whose command line is the name alone.
    explicit TApplication(const char *programName);
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;
    ~TApplication();

    // Start-up work of the identifier services on this thread.
    void Initialize();

    // The caption of the error box.
    void SetTitle(const String &title);
    // Who the program is, for the desktop and the window manager: its name, version, the id
    // of its desktop entry, and the icon group of the executable its windows show.
    void SetName(const String &name);
    void SetVersion(const String &version);
    void SetDesktopId(const String &id);
    void SetIcon(const char *name);

    // Builds a window owned by the application and stores it in reference. The first
    // window made this way becomes the main window.
    template <class TFormClass> void CreateForm(TFormClass *&reference)
    {
        reference = nullptr;
        reference = new TFormClass(this);
        if (!MainForm())
            MakeMainForm(reference);
    }
    // A window made with the application as owner: destroyed at shutdown at the latest.
    void Own(TForm *form);

    TForm *MainForm() const;
    void MakeMainForm(TForm *form);

    // Shows the main window and dispatches events until the application terminates;
    // returns the event loop's exit code (0 when there was no main window to run).
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The error box for the exception being handled (call from a catch block).
    void HandleException();
    // The error box: the message with a full stop, the title as caption, a stop icon, OK.
    void ShowException(const String &message);

    TApplicationPeer *Peer() const { return peer_.get(); }

private:
    std::unique_ptr<TApplicationPeer> peer_;
    String title_;
    bool comInitialized_ = false;
    bool terminated_ = false;
};

extern TApplication *Application;

// The message as the error box shows it: "." is appended when the code of its last
// character is above that of "." (letters and digits), not after ".", "!", ")" or a blank.
String ErrorBoxText(const String &message);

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
