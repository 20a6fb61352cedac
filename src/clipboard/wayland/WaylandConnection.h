// A connection to the Wayland compositor for a program without a window: the globals it
// announces, one seat, and an event loop that also writes the clipboard's text to readers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pollfd;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace clipboard::wayland {

using Clock = std::chrono::steady_clock;

// Text on its way to readers, each through the file descriptor it handed us, a piece at a
// time as it can take them: a reader that is slow, or never reads, holds up neither the
// others nor our answers to the compositor.
class Transfers {
public:
    Transfers() = default;
    Transfers(const Transfers &) = delete;
    Transfers &operator=(const Transfers &) = delete;
    ~Transfers() { CloseAll(); }

    // Takes over fd and writes as much of text as it takes at once; text must stay as it is
    // until the transfer is over.
    void Start(int fd, std::string_view text);
    bool Empty() const { return pending_.empty(); }
    // One entry per transfer, waiting until its reader can take more.
    void AddTo(std::vector<pollfd> &fds) const;
    // Writes on where poll found the reader ready; fds[first] is the first added by AddTo.
    void Continue(const std::vector<pollfd> &fds, std::size_t first);
    void CloseAll();

private:
    struct Transfer {
        int fd;
        std::string_view text;
        std::size_t written;
    };
    // True once the transfer is over: all written, or the reader gone.
    static bool WriteMore(Transfer &transfer);

    std::vector<Transfer> pending_;
};

class Connection {
public:
    struct Global {
        std::uint32_t name = 0;
        std::uint32_t version = 0;
    };

    // Connects to the compositor named by the environment ($WAYLAND_DISPLAY) and learns its
    // globals; nullptr, with why set to one line, when there is none to reach.
    static std::unique_ptr<Connection> Open(std::string &why);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    wl_display *Display() const { return display_; }
    // The first seat the compositor announced, or nullptr when it has none.
    wl_seat *Seat() const { return seat_; }
    // The global of that interface, if the compositor announces one.
    std::optional<Global> Find(const std::string &interface) const;
    void *Bind(const Global &global, const wl_interface *interface, std::uint32_t version);

    // Dispatches the compositor's events, and writes to readers, until done() holds; false
    // when the deadline came first. Throws ClipboardError when the connection fails.
    bool DispatchUntil(const std::function<bool()> &done,
                       std::optional<Clock::time_point> deadline);
    // Waits until the compositor has handled every request sent so far (or stop() holds);
    // false when the deadline came first.
    bool Roundtrip(Clock::time_point deadline, const std::function<bool()> &stop = {});

    Transfers &Readers() { return readers_; }
    // Why the connection failed, as one line for the user.
    std::string Failure() const;

private:
    explicit Connection(wl_display *display) : display_(display) {}
    static void OnGlobal(void *data, wl_registry *registry, std::uint32_t name,
                         const char *interface, std::uint32_t version);
    static void OnGlobalRemove(void *data, wl_registry *registry, std::uint32_t name);

    wl_display *display_;
    wl_registry *registry_ = nullptr;
    wl_seat *seat_ = nullptr;
    std::map<std::string, Global> globals_;
    Transfers readers_;
};

} // namespace clipboard::wayland
