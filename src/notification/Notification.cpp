/*
 * Shows a desktop notification by calling the freedesktop Notifications service on the session
 * bus, through sd-bus functions resolved at run time from libsystemd. Notify loads the library
 * once, opens the user bus, asks GetCapabilities whether bodies are read as markup and escapes the
 * body if so, then sends Notify and waits for the answer. Each failure along the way ends in
 * false. The unique_ptr deleters call back through the loaded table, so they need LoadSdBus to
 * have succeeded before any handle exists, which Notify checks first.
 */
#include "notification/Notification.h"

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string_view>
#include <systemd/sd-bus.h>

namespace notification {

namespace {

// The service name, object path and interface the freedesktop notification specification gives the
// service.
constexpr const char *service = "org.freedesktop.Notifications";
constexpr const char *path = "/org/freedesktop/Notifications";
constexpr const char *interface = "org.freedesktop.Notifications";
// How long the service may take to answer (it may first have to be started by the bus).
constexpr std::uint64_t answerTimeoutUs = 3'000'000;

// sd-bus, loaded the first time a notification is shown: the clipboard module links no bus
// library, so a copy without --notify never maps libsystemd and the libraries it pulls in.
struct SdBus {
    // Each member has the exact type of the sd-bus function it stands for, so calls through it are
    // type-checked as if libsystemd were linked.
    decltype(&sd_bus_open_user) openUser;
    decltype(&sd_bus_flush_close_unref) flushCloseUnref;
    decltype(&sd_bus_message_unref) messageUnref;
    decltype(&sd_bus_message_new_method_call) newMethodCall;
    decltype(&sd_bus_call) call;
    decltype(&sd_bus_error_free) errorFree;
    decltype(&sd_bus_message_read_strv) readStrv;
    decltype(&sd_bus_message_append) append;
    decltype(&sd_bus_message_append_strv) appendStrv;
};

// Stores dlsym's address for name in function, cast to that member's pointer type; false when the
// library has no such symbol.
template <typename Function> bool Resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// nullptr when the system has no libsystemd (then there is no session bus client to use).
const SdBus *LoadSdBus()
{
    // The function-local static runs the lambda once, on the first call, with thread-safe
    // initialisation from the language; a failure is remembered too, so a missing library is not
    // searched for again.
    static const SdBus *const loaded = []() -> const SdBus * {
        // RTLD_NOW resolves all of the library's symbols at load time; RTLD_LOCAL keeps them out
        // of the global namespace for libraries loaded later.
        void *library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        // Static so that the pointer returned stays valid after the lambda returns.
        static SdBus api;
        const bool complete =
            Resolve(library, "sd_bus_open_user", api.openUser) &&
            Resolve(library, "sd_bus_flush_close_unref", api.flushCloseUnref) &&
            Resolve(library, "sd_bus_message_unref", api.messageUnref) &&
            Resolve(library, "sd_bus_message_new_method_call", api.newMethodCall) &&
            Resolve(library, "sd_bus_call", api.call) &&
            Resolve(library, "sd_bus_error_free", api.errorFree) &&
            Resolve(library, "sd_bus_message_read_strv", api.readStrv) &&
            Resolve(library, "sd_bus_message_append", api.append) &&
            Resolve(library, "sd_bus_message_append_strv", api.appendStrv);
        // A library lacking any one of the functions counts as absent, so callers see either every
        // pointer set or nullptr.
        return complete ? &api : nullptr;
    }();
    return loaded;
}

// unique_ptr calls these only for non-null handles, all of which were made through the loaded
// table, so LoadSdBus() is non-null whenever they run.
struct BusUnref {
    void operator()(sd_bus *bus) const { LoadSdBus()->flushCloseUnref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message *message) const { LoadSdBus()->messageUnref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using BusMessage = std::unique_ptr<sd_bus_message, MessageUnref>;

// nullptr when sd_bus_open_user fails, such as when no session bus can be reached.
Bus OpenSessionBus()
{
    sd_bus *bus = nullptr;
    if (LoadSdBus()->openUser(&bus) < 0)
        return nullptr;
    return Bus(bus);
}

// A method call to member on the notification service's object and interface; nullptr when it
// cannot be built.
BusMessage NewCall(sd_bus *bus, const char *member)
{
    sd_bus_message *call = nullptr;
    if (LoadSdBus()->newMethodCall(bus, &call, service, path, interface, member) < 0)
        return nullptr;
    return BusMessage(call);
}

// Sends call and blocks up to answerTimeoutUs for the reply; the error's details are freed unread
// because callers only tell success from failure, and a failed call, timeout or error reply gives
// nullptr.
BusMessage Call(sd_bus *bus, sd_bus_message *call)
{
    sd_bus_message *reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int status = LoadSdBus()->call(bus, call, answerTimeoutUs, &error, &reply);
    LoadSdBus()->errorFree(&error);
    return status < 0 ? nullptr : BusMessage(reply);
}

// Whether the service reads markup in bodies ("body-markup" among its capabilities).
bool ReadsBodyMarkup(sd_bus *bus)
{
    // A failed GetCapabilities counts as no markup support, so the body then goes out unescaped.
    const BusMessage call = NewCall(bus, "GetCapabilities");
    const BusMessage reply = call ? Call(bus, call.get()) : nullptr;
    if (!reply)
        return false;
    char **capabilities = nullptr;
    // sd_bus_message_read_strv hands over a NULL-terminated array that the caller owns: each
    // string and the array itself are released with free.
    if (LoadSdBus()->readStrv(reply.get(), &capabilities) < 0 || !capabilities)
        return false;
    bool markup = false;
    // The loop runs to the end even after a match so that every string is freed.
    for (char **each = capabilities; *each; ++each) {
        markup = markup || std::string_view(*each) == "body-markup";
        free(*each);
    }
    free(capabilities);
    return markup;
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
BusMessage NotifyCall(sd_bus *bus, const Message &message, const std::string &body)
{
    // Arguments in Notify's order: replaces_id 0 asks for a new notification instead of replacing
    // one, a null strv gives an empty actions list, the hints dictionary holds one desktop-entry
    // string, and expire_timeout -1 leaves the duration to the server.
    BusMessage call = NewCall(bus, "Notify");
    if (!call ||
        LoadSdBus()->append(call.get(), "susss", message.appName.c_str(), std::uint32_t{0},
                            message.appIcon.c_str(), message.summary.c_str(), body.c_str()) < 0 ||
        LoadSdBus()->appendStrv(call.get(), nullptr) < 0 ||
        LoadSdBus()->append(call.get(), "a{sv}", 1, "desktop-entry", "s",
                            message.desktopEntry.c_str()) < 0 ||
        LoadSdBus()->append(call.get(), "i", std::int32_t{-1}) < 0)
        return nullptr;
    return call;
}

} // namespace

// Replaces the three characters markup treats specially with entities, one byte at a time; every
// other byte, including those of multi-byte UTF-8 sequences, is copied unchanged. Example:
// "<<name>>" becomes "&lt;&lt;name&gt;&gt;".
std::string EscapeMarkup(const std::string &text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool Notify(const Message &message)
{
    // Without libsystemd there is no bus client to use, so the notification is skipped rather than
    // reported as an error.
    if (!LoadSdBus())
        return false;
    const Bus bus = OpenSessionBus();
    if (!bus)
        return false;
    // Escaping is applied only for a service that parses markup, since one that does not would
    // show the entities literally.
    const std::string body = ReadsBodyMarkup(bus.get()) ? EscapeMarkup(message.body) : message.body;
    const BusMessage call = NotifyCall(bus.get(), message, body);
    // Success means the service answered Notify; the reply's contents are not read.
    return call && Call(bus.get(), call.get()) != nullptr;
}

} // namespace notification
