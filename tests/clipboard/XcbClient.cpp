/*
 * A minimal X client for clipboard tests, built on xcb. The constructor connects to a display and
 * creates a 1×1 input-only window on the chosen screen's root, listening for property changes.
 * Through that window the client interns atoms, learns the server's current time from a probe
 * property, claims selections, and asks owners to convert them. Answers arrive as events that Next
 * takes one at a time under a deadline. Conversions read the result property with deletion, which
 * also drives incremental transfers piece by piece. Every reply is malloc'd by xcb and released
 * with std::free.
 */
#include "XcbClient.h"

#include <cstdlib>
#include <cstring>
#include <poll.h>

using namespace std::chrono_literals;

namespace {

// Applies to each single awaited answer, including each piece of an incremental transfer.
constexpr auto answerDeadline = 10s;

template <typename T> using Reply = std::unique_ptr<T, void (*)(void *)>;
template <typename T> Reply<T> Hold(T *reply)
{
    return Reply<T>(reply, &std::free);
}

} // namespace

XcbClient::XcbClient(const char *display)
{
    int screenNumber = 0;
    connection_ = xcb_connect(display, &screenNumber);
    // Even a failed xcb_connect returns a connection object, and it must still be disconnected to
    // free it.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("cannot connect to the X display");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // xcb_connect names the default screen's index; the root iterator is advanced to it.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    window_ = xcb_generate_id(connection_);
    // PROPERTY_CHANGE is what delivers the PropertyNotify events that ServerTime and incremental
    // reads wait for.
    const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    incr_ = Atom("INCR");
    timeProbe_ = Atom("_TEST_TIME");
}

XcbClient::~XcbClient()
{
    xcb_disconnect(connection_);
}

xcb_atom_t XcbClient::Atom(std::string_view name)
{
    // only_if_exists is 0, so a missing atom is created. This is a full round trip, and a missing
    // reply throws.
    auto reply = Hold(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, name.size(), name.data()), nullptr));
    if (!reply)
        throw std::runtime_error("the X display did not answer");
    return reply->atom;
}

std::string XcbClient::AtomName(xcb_atom_t atom)
{
    auto reply =
        Hold(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       xcb_get_atom_name_name_length(reply.get()));
}

// Queued events are returned first. Only then is the socket polled, for at most the time left.
// Rounding up keeps a remainder under a millisecond from becoming a zero-timeout poll. A null
// Event means the deadline passed.
XcbClient::Event XcbClient::Next(std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            return Event(event, &std::free);
        if (xcb_connection_has_error(connection_))
            throw std::runtime_error("the connection to the X display was lost");
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            return Event(nullptr, &std::free);
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
}

xcb_timestamp_t XcbClient::ServerTime()
{
    // Appending zero bytes leaves the property unchanged but still produces a PropertyNotify
    // carrying the server's timestamp.
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, timeProbe_, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(connection_);
    Event event = WaitFor(
        [&](const xcb_generic_event_t &e) {
            if (EventType(e) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto &notify = reinterpret_cast<const xcb_property_notify_event_t &>(e);
            return notify.window == window_ && notify.atom == timeProbe_;
        },
        answerDeadline);
    if (!event)
        throw std::runtime_error("no time from the X display");
    return reinterpret_cast<xcb_property_notify_event_t *>(event.get())->time;
}

bool XcbClient::Own(xcb_atom_t selection, xcb_timestamp_t time)
{
    // This request has no reply, so the owner is queried afterwards. True only if the server
    // actually recorded this window, for example not when time is older than the selection's last
    // change.
    xcb_set_selection_owner(connection_, window_, selection, time);
    auto reply = Hold(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    return reply && reply->owner == window_;
}

void XcbClient::SetProperty(xcb_atom_t property, xcb_atom_t type, int format, const void *data,
                            std::size_t count)
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, property, type, format, count,
                        data);
    xcb_flush(connection_);
}

XcbClient::Converted XcbClient::Read(xcb_atom_t property)
{
    Converted result;
    // delete is 1, so reading removes the property; during an incremental transfer, that removal
    // asks the owner for the next piece. A length of UINT32_MAX / 4, counted in 32-bit units,
    // requests the whole value.
    auto reply =
        Hold(xcb_get_property_reply(connection_,
                                    xcb_get_property(connection_, 1, window_, property,
                                                     XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                    nullptr));
    // A missing property keeps the default Converted, whose refused flag the success path clears.
    if (!reply || reply->type == XCB_NONE)
        return result;
    result.refused = false;
    result.type = reply->type;
    result.format = reply->format;
    result.bytes.assign(static_cast<const char *>(xcb_get_property_value(reply.get())),
                        xcb_get_property_value_length(reply.get())); // in bytes
    return result;
}

XcbClient::Converted XcbClient::Convert(xcb_atom_t selection, xcb_atom_t target,
                                        xcb_atom_t property, xcb_timestamp_t time)
{
    xcb_convert_selection(connection_, window_, selection, target, property, time);
    xcb_flush(connection_);
    Event event = WaitFor(
        [&](const xcb_generic_event_t &e) {
            if (EventType(e) != XCB_SELECTION_NOTIFY)
                return false;
            const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(e);
            return notify.requestor == window_ && notify.selection == selection &&
                   notify.target == target;
        },
        answerDeadline);
    if (!event)
        throw std::runtime_error("the selection's owner did not answer");
    const auto &notify = *reinterpret_cast<xcb_selection_notify_event_t *>(event.get());
    // A property of NONE is the owner's refusal.
    if (notify.property == XCB_NONE)
        return {};
    Converted result = Read(notify.property);
    // Any type other than INCR means the whole value came in one property.
    if (result.refused || result.type != incr_)
        return result;

    // In pieces: each deletion of the property asks for the next; an empty one ends it.
    Converted whole;
    whole.refused = false;
    whole.incremental = true;
    for (;;) {
        Event piece = WaitFor(
            [&](const xcb_generic_event_t &e) {
                if (EventType(e) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto &n = reinterpret_cast<const xcb_property_notify_event_t &>(e);
                return n.window == window_ && n.atom == notify.property &&
                       n.state == XCB_PROPERTY_NEW_VALUE;
            },
            answerDeadline);
        if (!piece)
            throw std::runtime_error("a piece of an incremental transfer did not come");
        Converted part = Read(notify.property);
        if (part.refused)
            continue; // already taken: a notice of our own deletion's successor
        // Type and format are taken from the latest piece, and the bytes of all pieces are joined.
        whole.type = part.type;
        whole.format = part.format;
        if (part.bytes.empty())
            return whole;
        whole.bytes += part.bytes;
    }
}
