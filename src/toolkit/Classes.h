// What every part of the toolkit and the program's units share, on any system: the one string
// type, the root of the objects that raise events, and the events themselves.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace toolkit {

// Text, as the windows show it and the user types it: UTF-16, as on every system a window
// runs on.
using String = std::u16string;

// The same text in UTF-8, and back; a malformed sequence becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
String FromUtf8(std::string_view text);

// What raises an event: a window, a control, a menu item. Handlers receive it as Sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject &) = delete;
    TObject &operator=(const TObject &) = delete;
    virtual ~TObject() = default;
};

// An event that tells only who raised it. An empty event is not handled.
using TNotifyEvent = std::function<void(TObject *Sender)>;

// A handler of a window as an event: Bind(this, &TfrmMain::BtnNewClick).
template <class Form, class... Args>
std::function<void(Args...)> Bind(Form *form, void (Form::*handler)(Args...))
{
    return [form, handler](Args... args) { (form->*handler)(args...); };
}

} // namespace toolkit
