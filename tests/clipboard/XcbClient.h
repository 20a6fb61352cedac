// A small X client for the clipboard tests: reads a selection the way a careful reader does
// (its own window, a property per request, INCR for large data) and tells what came, so that a
// test can see the types, the pieces and the refusals that tools like xclip hide.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

class XcbClient {
public:
    // What a conversion brought: refused (no property), or data of a type and format.
    struct Converted {
        bool refused = true;
        xcb_atom_t type = XCB_NONE;
        int format = 0;
        std::string bytes;
        bool incremental = false; // came in pieces (INCR)
    };

    // Connects to display (nullptr: $DISPLAY); throws std::runtime_error when it cannot.
    explicit XcbClient(const char *display = nullptr);
    ~XcbClient();
    XcbClient(const XcbClient &) = delete;
    XcbClient &operator=(const XcbClient &) = delete;

    xcb_connection_t *connection() const { return connection_; }
    xcb_window_t window() const { return window_; }
    xcb_atom_t Atom(std::string_view name);
    std::string AtomName(xcb_atom_t atom);

    // The server's time now, from a property change of our own window.
    xcb_timestamp_t ServerTime();
    // Takes selection for our window with a server time; true when the server says we own it.
    bool Own(xcb_atom_t selection, xcb_timestamp_t time);

    // Asks the owner of selection to convert it to target into property of our window, and
    // reads the result (in pieces when it comes as INCR); throws when nothing answers in time.
    Converted Convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property,
                      xcb_timestamp_t time = XCB_CURRENT_TIME);
    // Reads a property of our window (deleting it).
    Converted Read(xcb_atom_t property);
    void SetProperty(xcb_atom_t property, xcb_atom_t type, int format, const void *data,
                     std::size_t count);

    // Waits for an event matching match, dropping every other one; null when none came in time.
    using Event = std::unique_ptr<xcb_generic_event_t, void (*)(void *)>;
    template <typename Match> Event WaitFor(Match match, std::chrono::milliseconds within)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (Event event = Next(deadline))
            if (match(*event))
                return event;
        return Event(nullptr, &std::free);
    }

private:
    Event Next(std::chrono::steady_clock::time_point deadline);

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t timeProbe_ = XCB_NONE;
};

// Event codes without the bit that marks events sent by another client.
inline int EventType(const xcb_generic_event_t &event)
{
    return event.response_type & 0x7F;
}
