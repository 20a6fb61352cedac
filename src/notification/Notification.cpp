#include "notification/Notification.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <systemd/sd-bus.h>

namespace notification {

namespace {

constexpr const char *service = "org.freedesktop.Notifications";
constexpr const char *path = "/org/freedesktop/Notifications";
constexpr const char *interface = "org.freedesktop.Notifications";
// How long the service may take to answer (it may first have to be started by the bus).
constexpr std::uint64_t answerTimeoutUs = 3'000'000;

struct BusUnref {
    void operator()(sd_bus *bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message *message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using BusMessage = std::unique_ptr<sd_bus_message, MessageUnref>;

Bus OpenSessionBus()
{
    sd_bus *bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return nullptr;
    return Bus(bus);
}

BusMessage NewCall(sd_bus *bus, const char *member)
{
    sd_bus_message *call = nullptr;
    if (sd_bus_message_new_method_call(bus, &call, service, path, interface, member) < 0)
        return nullptr;
    return BusMessage(call);
}

BusMessage Call(sd_bus *bus, sd_bus_message *call)
{
    sd_bus_message *reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int status = sd_bus_call(bus, call, answerTimeoutUs, &error, &reply);
    sd_bus_error_free(&error);
    return status < 0 ? nullptr : BusMessage(reply);
}

// Whether the service reads markup in bodies ("body-markup" among its capabilities).
bool ReadsBodyMarkup(sd_bus *bus)
{
    const BusMessage call = NewCall(bus, "GetCapabilities");
    const BusMessage reply = call ? Call(bus, call.get()) : nullptr;
    if (!reply)
        return false;
    char **capabilities = nullptr;
    if (sd_bus_message_read_strv(reply.get(), &capabilities) < 0 || !capabilities)
        return false;
    bool markup = false;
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
    BusMessage call = NewCall(bus, "Notify");
    if (!call ||
        sd_bus_message_append(call.get(), "susss", message.appName.c_str(), std::uint32_t{0},
                              message.appIcon.c_str(), message.summary.c_str(), body.c_str()) < 0 ||
        sd_bus_message_append_strv(call.get(), nullptr) < 0 ||
        sd_bus_message_append(call.get(), "a{sv}", 1, "desktop-entry", "s",
                              message.desktopEntry.c_str()) < 0 ||
        sd_bus_message_append(call.get(), "i", std::int32_t{-1}) < 0)
        return nullptr;
    return call;
}

} // namespace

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
    const Bus bus = OpenSessionBus();
    if (!bus)
        return false;
    const std::string body = ReadsBodyMarkup(bus.get()) ? EscapeMarkup(message.body) : message.body;
    const BusMessage call = NotifyCall(bus.get(), message, body);
    return call && Call(bus.get(), call.get()) != nullptr;
}

} // namespace notification
