// The application object's parts that are the same on every system: which message an escaping
// exception shows, and how the error box words it.
#include "toolkit/Application.h"

#include "platform/Com.h"
#include "toolkit/Exceptions.h"

#include <exception>

namespace toolkit {

// The identifier services start on this thread; whether they did decides whether they are
// shut down with the application.
void TApplication::Initialize()
{
    comInitialized_ = platform::Succeeded(platform::CoInitialize(nullptr));
}

void TApplication::SetTitle(const String &title)
{
    title_ = title;
}

void TApplication::HandleException()
{
    try {
        throw;
    } catch (const Exception &error) {
        ShowException(error.Message());
    } catch (const std::exception &error) {
        ShowException(FromUtf8(error.what()));
    } catch (...) {
        ShowException(u"Unknown error");
    }
}

String ErrorBoxText(const String &message)
{
    if (!message.empty() && message.back() > u'.')
        return message + u'.';
    return message;
}

} // namespace toolkit
