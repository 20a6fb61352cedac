/*
 * Implements the compositor connection and the writing of text to readers. Open connects, learns
 * the announced globals with one round trip and binds the first seat; DispatchUntil then runs one
 * poll loop over the Wayland socket and every pending reader's descriptor, with the socket at
 * fds[0] and the readers from index 1, which is what Continue relies on. Roundtrip is
 * DispatchUntil waiting for a sync callback. Transfers writes each reader's text in pieces of at
 * most 64 KiB to a non-blocking descriptor and resumes whenever poll reports room.
 */
#include "WaylandConnection.h"

#include "clipboard/Clipboard.h"
#include "text/ErrnoText.h"
#include "text/Quoting.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

namespace clipboard::wayland {

namespace {

// The most written to a reader in one go, so that others get their turn.
constexpr std::size_t pieceSize = 64 * 1024;

// No deadline gives -1, so poll waits without limit. Otherwise the time left is rounded up and
// clamped to 0..60000 ms: 1.2 ms left gives 2, a past deadline gives 0, and an hour left polls for
// 60 s before the loop checks again.
int MillisecondsUntil(std::optional<Clock::time_point> deadline)
{
    if (!deadline)
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

} // namespace

// ---- Transfers ----

void Transfers::Start(int fd, std::string_view text)
{
    // Non-blocking, so a reader with a full pipe cannot stall the loop; if the flags cannot be
    // set, the reader gets nothing and the descriptor is closed.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(fd);
        return;
    }
    Transfer transfer{fd, text, 0};
    // True means finished, whether fully written or the reader is gone, so only unfinished
    // transfers wait for poll.
    if (WriteMore(transfer))
        ::close(fd);
    else
        pending_.push_back(std::move(transfer));
}

void Transfers::AddTo(std::vector<pollfd> &fds) const
{
    for (const Transfer &transfer : pending_)
        fds.push_back(pollfd{transfer.fd, POLLOUT, 0});
}

// Each transfer is matched to entry first + i, which assumes AddTo was called on the same pending_
// list. Transfers added since then lie past the end of fds, or their fd differs, so they are kept
// unwritten.
void Transfers::Continue(const std::vector<pollfd> &fds, std::size_t first)
{
    // Transfers started while dispatching have no entry yet: poll sees them next time.
    std::vector<Transfer> stillPending;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Transfer &transfer = pending_[i];
        const std::size_t at = first + i;
        const bool ready = at < fds.size() && fds[at].fd == transfer.fd && fds[at].revents != 0;
        if (ready && WriteMore(transfer))
            ::close(transfer.fd);
        else
            stillPending.push_back(std::move(transfer));
    }
    pending_ = std::move(stillPending);
}

void Transfers::CloseAll()
{
    for (const Transfer &transfer : pending_)
        ::close(transfer.fd);
    pending_.clear();
}

// With a 150 KiB text and a pipe that takes everything, the loop writes 64, 64 and then 22 KiB and
// returns true.
bool Transfers::WriteMore(Transfer &transfer)
{
    const std::string_view text = transfer.text;
    while (transfer.written < text.size()) {
        const std::size_t piece = std::min(pieceSize, text.size() - transfer.written);
        // A reader gone away fails the write with EPIPE: the serving process ignores SIGPIPE.
        const ssize_t n = ::write(transfer.fd, text.data() + transfer.written, piece);
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN keeps the transfer waiting for poll; any other error ends it.
        if (n < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK; // EPIPE and the like: reader gone
        transfer.written += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < piece)
            return false; // the pipe is full: poll says when it has room again
    }
    return true;
}

// ---- Connection ----

std::unique_ptr<Connection> Connection::Open(std::string &why)
{
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        // errno is saved before getenv and string building can change it.
        const int error = errno;
        const char *name = std::getenv("WAYLAND_DISPLAY");
        why = "cannot connect to a Wayland compositor at " +
              text::Quoted(name && *name ? name : "wayland-0") + ": " + text::ErrnoText(error);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<Connection> connection(new Connection(display));
    static const wl_registry_listener registryListener{&Connection::OnGlobal,
                                                       &Connection::OnGlobalRemove};
    connection->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(connection->registry_, &registryListener, connection.get());
    try {
        // The registry announces its globals in reply to get_registry; after this round trip, Find
        // sees all of them.
        if (!connection->Roundtrip(Clock::now() + std::chrono::seconds(5))) {
            why = "the Wayland compositor did not answer";
            return nullptr;
        }
    } catch (const ClipboardError &error) {
        why = error.what();
        return nullptr;
    }
    if (const std::optional<Global> seat = connection->Find("wl_seat"))
        connection->seat_ = static_cast<wl_seat *>(connection->Bind(*seat, &wl_seat_interface, 1));
    return connection;
}

Connection::~Connection()
{
    readers_.CloseAll();
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    // Flushes queued destroy requests before the socket closes.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void Connection::OnGlobal(void *data, wl_registry *, std::uint32_t name, const char *interface,
                          std::uint32_t version)
{
    // The first of each kind is the one we use (the first seat is the default seat).
    static_cast<Connection *>(data)->globals_.try_emplace(interface, Global{name, version});
}

void Connection::OnGlobalRemove(void *data, wl_registry *, std::uint32_t name)
{
    // A seat that goes away ends its data device ("finished"); we only forget the global.
    auto &globals = static_cast<Connection *>(data)->globals_;
    std::erase_if(globals, [name](const auto &entry) { return entry.second.name == name; });
}

std::optional<Connection::Global> Connection::Find(const std::string &interface) const
{
    const auto found = globals_.find(interface);
    if (found == globals_.end())
        return std::nullopt;
    return found->second;
}

void *Connection::Bind(const Global &global, const wl_interface *interface, std::uint32_t version)
{
    return wl_registry_bind(registry_, global.name, interface, version);
}

bool Connection::DispatchUntil(const std::function<bool()> &done,
                               std::optional<Clock::time_point> deadline)
{
    // Uses libwayland's prepare_read protocol: prepare_read fails while events are queued, so
    // those are dispatched and it is retried. Once it succeeds, every path must call read_events
    // or cancel_read, which is why each failure cancels before throwing. done() is checked before
    // the deadline, so a condition that already holds returns true even after the deadline.
    const auto fail = [this] { throw ClipboardError(Failure()); };
    for (;;) {
        if (wl_display_dispatch_pending(display_) < 0)
            fail();
        if (done())
            return true;
        if (deadline && Clock::now() >= *deadline)
            return false;
        while (wl_display_prepare_read(display_) != 0) {
            if (wl_display_dispatch_pending(display_) < 0)
                fail();
        }
        // Requests go out first; when the socket is full, poll also waits for room.
        bool unsent = false;
        if (wl_display_flush(display_) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display_);
                fail();
            }
            // The socket is full; POLLOUT wakes the loop when it drains, and the next pass flushes
            // again.
            unsent = true;
        }
        std::vector<pollfd> fds{
            {wl_display_get_fd(display_), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0}};
        readers_.AddTo(fds);
        const int ready = ::poll(fds.data(), fds.size(), MillisecondsUntil(deadline));
        if (ready < 0) {
            const int error = errno;
            wl_display_cancel_read(display_);
            if (error == EINTR)
                continue;
            throw ClipboardError("waiting for the Wayland compositor failed: " +
                                 text::ErrnoText(error));
        }
        // Hang-up and error also go to read_events, so the failure shows up as a display error
        // that Failure can describe.
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(display_) < 0)
                fail();
        } else {
            wl_display_cancel_read(display_);
        }
        readers_.Continue(fds, 1);
    }
}

// The sync callback fires once the compositor has handled every earlier request. Cleanup destroys
// it on every exit, including a throw. A stop() that ends the wait early still makes the result
// false, because answered is checked again.
bool Connection::Roundtrip(Clock::time_point deadline, const std::function<bool()> &stop)
{
    bool answered = false;
    static const wl_callback_listener listener{
        [](void *data, wl_callback *, std::uint32_t) { *static_cast<bool *>(data) = true; }};
    wl_callback *callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &listener, &answered);
    struct Cleanup {
        wl_callback *callback;
        ~Cleanup() { wl_callback_destroy(callback); }
    } cleanup{callback};
    return DispatchUntil([&] { return answered || (stop && stop()); }, deadline) && answered;
}

std::string Connection::Failure() const
{
    const int error = wl_display_get_error(display_);
    // EPROTO means the compositor sent a protocol error, so the offending interface and error code
    // are reported; 0 means no error was recorded.
    if (error == EPROTO) {
        const wl_interface *interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        return "the Wayland compositor ended the connection for a protocol error (" +
               std::string(interface ? interface->name : "unknown interface") + ", code " +
               std::to_string(code) + ")";
    }
    if (error == 0)
        return "lost the connection to the Wayland compositor";
    return "lost the connection to the Wayland compositor: " + text::ErrnoText(error);
}

} // namespace clipboard::wayland
