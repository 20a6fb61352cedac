// The program's error classes. Handlers throw them; the application object shows
// whatever leaves a handler in its error box.
#pragma once

#include "toolkit/Classes.h"

#include <cstdint>
#include <exception>
#include <string>

namespace toolkit {

// Base of every error the program raises: a message meant for the user.
class Exception : public std::exception {
public:
    explicit Exception(String message);
    const String &Message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    String message_;
    std::string utf8_;
};

// Errors from the identifier services.
class EOleError : public Exception {
public:
    using Exception::Exception;
};

// A failing identifier service: the status it returned beside the system's text for it.
class EOleSysError : public EOleError {
public:
    EOleSysError(String message, std::int32_t errorCode);
    // The error for a failing status, with the system's own message for it.
    explicit EOleSysError(std::int32_t errorCode);
    std::int32_t ErrorCode() const noexcept { return errorCode_; }

private:
    std::int32_t errorCode_;
};

// The system's message for status: its text from the message table, read into a
// 256-byte buffer, with trailing blanks, control characters and full stops removed;
// "OLE error XXXXXXXX" when nothing is left.
String SysErrorMessage(std::int32_t status);

// Throws EOleSysError when status is a failure (negative); returns it otherwise.
std::int32_t OleCheck(std::int32_t status);

} // namespace toolkit
