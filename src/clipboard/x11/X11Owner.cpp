// The X11 clipboard: we own the CLIPBOARD selection with a small unmapped window and answer
// each reader's conversion request ourselves, following the ICCCM's selection conventions
// (timestamps from the server, refusals as a SelectionNotify without property, INCR for large
// texts, MULTIPLE), and hand the text to a clipboard manager where one runs (SAVE_TARGETS on
// the CLIPBOARD_MANAGER selection).
#include "clipboard/Clipboard.h"
#include "text/Quoting.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace clipboard {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the server may take to tell us the time or who owns the clipboard.
constexpr auto replyDeadline = 5s;
// A reader that stops fetching the pieces of a large text for this long has gone away.
constexpr auto transferIdleDeadline = 10s;
// How long a clipboard manager may take to save the text; past that we keep serving it.
constexpr auto handoverDeadline = 10s;
// Texts above this size go out in pieces (INCR): one property change of many megabytes would
// hold up the whole X server, and some readers cannot take it in one go.
constexpr std::size_t largestPiece = 256 * 1024;

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// The atoms we speak, interned in one round trip.
struct Atoms {
    xcb_atom_t clipboard, targets, multiple, timestamp, incr, utf8String, text, textPlainUtf8,
        textPlain, atomPair, integer, clipboardManager, saveTargets, saveReply;
};

// ISO 8859-1 holds the first 256 code points, each in one byte. Anything beyond (or bytes that
// are not UTF-8) cannot go out as STRING; we refuse that target rather than send '?'s.
std::optional<std::string> Latin1Of(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((lead & 0x1F) << 6) |
                                     (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// A large text on its way to one reader, piece by piece, as the reader deletes each one.
struct Transfer {
    xcb_atom_t type;
    std::string_view data;
    std::size_t sent = 0;
    Clock::time_point lastActivity;
};

class X11Owner final : public Owner {
public:
    X11Owner(xcb_connection_t *connection, xcb_screen_t *screen)
        : connection_(connection), screen_(screen)
    {
        // Sent together, answered together: the atoms' replies and the property change's
        // event (which carries the server's time) come back in one round trip.
        const AtomCookies cookies = RequestAtoms();
        CreateWindow();
        ReceiveAtoms(cookies);
    }

    ~X11Owner() override { xcb_disconnect(connection_); }

    void Take(std::string_view text) override;
    void ServeUntilReplaced() override;

private:
    using AtomCookies = std::array<xcb_intern_atom_cookie_t, sizeof(Atoms) / sizeof(xcb_atom_t)>;
    AtomCookies RequestAtoms();
    void ReceiveAtoms(const AtomCookies &cookies);
    void CreateWindow();
    xcb_timestamp_t ServerTime();
    XcbPtr<xcb_generic_event_t> NextEvent(std::optional<Clock::time_point> deadline);
    xcb_window_t OwnerOf(xcb_atom_t selection);
    void CheckConnection() const;

    void OnSelectionRequest(const xcb_selection_request_event_t &request);
    bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property);
    bool ConvertMultiple(xcb_window_t requestor, xcb_atom_t property);
    void Send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, std::string_view data);
    void OnPropertyDeleted(xcb_window_t window, xcb_atom_t property);
    void DropIdleTransfers();
    std::vector<xcb_atom_t> TextTargets() const;
    std::vector<xcb_atom_t> AllTargets() const;
    void AskManagerToSave();

    xcb_connection_t *connection_;
    xcb_screen_t *screen_;
    std::size_t pieceSize_ = 0;
    Atoms atoms_{};
    xcb_window_t window_ = 0;
    xcb_timestamp_t acquired_ = XCB_CURRENT_TIME;
    std::string_view utf8_; // the caller's text, not a copy of it: it may be large
    // The text as STRING (ISO 8859-1): the same bytes when it is ASCII, a converted copy when
    // it needs one, nothing when it cannot be written so.
    std::optional<std::string> latin1Copy_;
    bool latin1_ = false;
    bool ascii_ = false;
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers_;
    bool replaced_ = false;
    bool handedOver_ = false;
    std::optional<Clock::time_point> handoverUntil_;
};

void X11Owner::CheckConnection() const
{
    if (xcb_connection_has_error(connection_))
        throw ClipboardError("the connection to the X display was lost");
}

X11Owner::AtomCookies X11Owner::RequestAtoms()
{
    static constexpr const char *names[] = {
        "CLIPBOARD",    "TARGETS",          "MULTIPLE", "TIMESTAMP",
        "INCR",         "UTF8_STRING",      "TEXT",     "text/plain;charset=utf-8",
        "text/plain",   "ATOM_PAIR",        "INTEGER",  "CLIPBOARD_MANAGER",
        "SAVE_TARGETS", "_STAMPWELL_SAVED",
    };
    AtomCookies cookies;
    static_assert(std::size(names) == cookies.size());
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, std::strlen(names[i]), names[i]);
    return cookies;
}

void X11Owner::ReceiveAtoms(const AtomCookies &cookies)
{
    xcb_atom_t *slots = &atoms_.clipboard;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        XcbPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        if (!reply)
            throw ClipboardError("the X display did not answer");
        slots[i] = reply->atom;
    }
}

void X11Owner::CreateWindow()
{
    window_ = xcb_generate_id(connection_);
    // Never mapped: it only owns the selection and receives the events about it. Its name,
    // set here, gives us the server's time (see ServerTime).
    const uint32_t mask = XCB_CW_EVENT_MASK;
    const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, mask, values);
    static constexpr char name[] = "stampwell clipboard";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, sizeof name - 1, name);
    static constexpr char wmClass[] = "stampwell\0stampwell";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
}

XcbPtr<xcb_generic_event_t> X11Owner::NextEvent(std::optional<Clock::time_point> deadline)
{
    for (;;) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            return XcbPtr<xcb_generic_event_t>(event);
        CheckConnection();
        int timeoutMs = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left <= 0ms)
                return nullptr;
            timeoutMs = static_cast<int>(left.count());
        }
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&fd, 1, timeoutMs);
    }
}

// The server's time, the way the ICCCM asks for it: from the PropertyNotify of a change to a
// property of our own window, here the name the window was given when it was made. Taking the
// clipboard with CurrentTime instead would let a late request from an earlier owner's time win.
xcb_timestamp_t X11Owner::ServerTime()
{
    const auto deadline = Clock::now() + replyDeadline;
    while (auto event = NextEvent(deadline)) {
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto &notify = *reinterpret_cast<xcb_property_notify_event_t *>(event.get());
        if (notify.window == window_ && notify.atom == XCB_ATOM_WM_NAME)
            return notify.time;
    }
    throw ClipboardError("the X display did not answer in time");
}

xcb_window_t X11Owner::OwnerOf(xcb_atom_t selection)
{
    XcbPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection), nullptr));
    if (!reply)
        throw ClipboardError("the X display did not answer");
    return reply->owner;
}

void X11Owner::Take(std::string_view text)
{
    utf8_ = text;
    ascii_ = std::all_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    latin1Copy_ = ascii_ ? std::nullopt : Latin1Of(text);
    latin1_ = ascii_ || latin1Copy_;

    acquired_ = ServerTime();
    xcb_set_selection_owner(connection_, window_, atoms_.clipboard, acquired_);
    // The request can lose silently (another client took it with a later time); only asking
    // who owns it now tells.
    if (OwnerOf(atoms_.clipboard) != window_)
        throw ClipboardError("another program kept the clipboard");
}

std::vector<xcb_atom_t> X11Owner::TextTargets() const
{
    std::vector<xcb_atom_t> targets{atoms_.utf8String, atoms_.textPlainUtf8, atoms_.text};
    if (latin1_)
        targets.push_back(XCB_ATOM_STRING);
    if (ascii_)
        targets.push_back(atoms_.textPlain);
    return targets;
}

std::vector<xcb_atom_t> X11Owner::AllTargets() const
{
    std::vector<xcb_atom_t> targets{atoms_.targets, atoms_.multiple, atoms_.timestamp,
                                    atoms_.saveTargets};
    const auto text = TextTargets();
    targets.insert(targets.end(), text.begin(), text.end());
    return targets;
}

void X11Owner::Send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                    std::string_view data)
{
    if (data.size() <= pieceSize_) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            data.size(), data.data());
        return;
    }
    // INCR: we learn of each piece being taken from the reader's property deletions, so we
    // listen to its window's property changes before announcing the transfer.
    const uint32_t listen[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(connection_, requestor, XCB_CW_EVENT_MASK, listen);
    const uint32_t size = static_cast<uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX));
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.incr, 32, 1,
                        &size);
    transfers_[{requestor, property}] = Transfer{type, data, 0, Clock::now()};
}

bool X11Owner::Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
{
    if (target == atoms_.targets) {
        const auto targets = AllTargets();
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                            32, targets.size(), targets.data());
        return true;
    }
    if (target == atoms_.timestamp) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.integer,
                            32, 1, &acquired_);
        return true;
    }
    if (target == atoms_.utf8String || target == atoms_.text) {
        // TEXT leaves the encoding to us; UTF-8 holds every text.
        Send(requestor, property, atoms_.utf8String, utf8_);
        return true;
    }
    if (target == atoms_.textPlainUtf8 || (target == atoms_.textPlain && ascii_)) {
        Send(requestor, property, target, utf8_);
        return true;
    }
    if (target == XCB_ATOM_STRING && latin1_) {
        Send(requestor, property, XCB_ATOM_STRING, latin1Copy_ ? *latin1Copy_ : utf8_);
        return true;
    }
    return false;
}

// MULTIPLE: the property holds pairs of (target, property); each is converted, and a pair we
// cannot convert gets None as its property, as readers of MULTIPLE expect.
bool X11Owner::ConvertMultiple(xcb_window_t requestor, xcb_atom_t property)
{
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, requestor, property, atoms_.atomPair, 0, 0x1000000),
        nullptr));
    if (!reply || reply->format != 32 || reply->type != atoms_.atomPair)
        return false;
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
    const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    std::vector<xcb_atom_t> pairs(values, values + count - count % 2);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const xcb_atom_t target = pairs[i];
        const xcb_atom_t into = pairs[i + 1];
        if (target == atoms_.multiple || into == XCB_ATOM_NONE || !Convert(requestor, target, into))
            pairs[i + 1] = XCB_ATOM_NONE;
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.atomPair,
                        32, pairs.size(), pairs.data());
    return true;
}

void X11Owner::OnSelectionRequest(const xcb_selection_request_event_t &request)
{
    // A reader from before the ICCCM names no property: the target's name stands in.
    const xcb_atom_t property = request.property ? request.property : request.target;
    bool done = false;
    // Requests stamped before we took the clipboard were meant for an earlier owner. The
    // server's clock is 32 bits of milliseconds and wraps after 49 days: compare differences.
    const bool ours =
        request.selection == atoms_.clipboard && request.owner == window_ && !replaced_ &&
        (request.time == XCB_CURRENT_TIME || static_cast<int32_t>(request.time - acquired_) >= 0);
    if (ours) {
        done = request.target == atoms_.multiple
                   ? request.property != XCB_ATOM_NONE &&
                         ConvertMultiple(request.requestor, request.property)
                   : Convert(request.requestor, request.target, property);
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = done ? property : xcb_atom_t{XCB_ATOM_NONE};
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
}

void X11Owner::OnPropertyDeleted(xcb_window_t window, xcb_atom_t property)
{
    const auto found = transfers_.find({window, property});
    if (found == transfers_.end())
        return;
    Transfer &transfer = found->second;
    // Each deletion asks for the next piece; an empty piece closes the transfer.
    const std::size_t piece = std::min(pieceSize_, transfer.data.size() - transfer.sent);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, transfer.type, 8,
                        piece, transfer.data.data() + transfer.sent);
    transfer.sent += piece;
    transfer.lastActivity = Clock::now();
    if (piece > 0)
        return;
    transfers_.erase(found);
    const bool more = std::any_of(transfers_.begin(), transfers_.end(),
                                  [&](const auto &t) { return t.first.first == window; });
    if (!more) {
        // Nothing more to learn from that window's properties.
        const uint32_t none[] = {XCB_EVENT_MASK_NO_EVENT};
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, none);
    }
}

void X11Owner::DropIdleTransfers()
{
    const auto now = Clock::now();
    std::erase_if(transfers_, [&](const auto &entry) {
        return now - entry.second.lastActivity > transferIdleDeadline;
    });
}

// A clipboard manager keeps the text after we are gone: we name the targets worth saving in a
// property of our window and ask it to convert its selection to SAVE_TARGETS; it then reads
// them from us like any reader, takes the clipboard over and tells us with a SelectionNotify.
void X11Owner::AskManagerToSave()
{
    if (OwnerOf(atoms_.clipboardManager) == XCB_NONE)
        return;
    const auto targets = TextTargets();
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_.saveReply,
                        XCB_ATOM_ATOM, 32, targets.size(), targets.data());
    xcb_convert_selection(connection_, window_, atoms_.clipboardManager, atoms_.saveTargets,
                          atoms_.saveReply, acquired_);
    xcb_flush(connection_);
    handoverUntil_ = Clock::now() + handoverDeadline;
}

void X11Owner::ServeUntilReplaced()
{
    try {
        // Asked only now (it may take two round trips), once the caller knows the clipboard is
        // ours; the request's own header goes beside the data.
        const uint32_t maxRequestBytes = xcb_get_maximum_request_length(connection_) * 4;
        pieceSize_ = std::min<std::size_t>(largestPiece, maxRequestBytes - 64);
        AskManagerToSave();
        while (transfers_.size() > 0 || !(replaced_ || handedOver_)) {
            std::optional<Clock::time_point> deadline;
            if (!transfers_.empty())
                deadline = Clock::now() + 1s; // to notice readers that went away
            if (handoverUntil_ && (!deadline || *handoverUntil_ < *deadline))
                deadline = handoverUntil_;
            auto event = NextEvent(deadline);
            DropIdleTransfers();
            if (handoverUntil_ && Clock::now() >= *handoverUntil_)
                handoverUntil_.reset(); // the manager did not finish: we keep serving
            if (!event)
                continue;
            switch (event->response_type & 0x7F) {
            case XCB_SELECTION_REQUEST:
                OnSelectionRequest(*reinterpret_cast<xcb_selection_request_event_t *>(event.get()));
                break;
            case XCB_SELECTION_CLEAR: {
                const auto &clear = *reinterpret_cast<xcb_selection_clear_event_t *>(event.get());
                if (clear.selection == atoms_.clipboard && clear.owner == window_)
                    replaced_ = true;
                break;
            }
            case XCB_SELECTION_NOTIFY: {
                const auto &notify = *reinterpret_cast<xcb_selection_notify_event_t *>(event.get());
                if (notify.requestor == window_ && notify.selection == atoms_.clipboardManager &&
                    handoverUntil_) {
                    handoverUntil_.reset();
                    // No property: the manager refused, and the text stays with us.
                    handedOver_ = notify.property != XCB_ATOM_NONE;
                }
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto &notify = *reinterpret_cast<xcb_property_notify_event_t *>(event.get());
                if (notify.state == XCB_PROPERTY_DELETE)
                    OnPropertyDeleted(notify.window, notify.atom);
                break;
            }
            default:
                break; // errors about readers' windows that have gone, and the like
            }
            xcb_flush(connection_);
        }
    } catch (const ClipboardError &) {
        // The display has gone: there is no clipboard left to serve.
    }
}

} // namespace

std::unique_ptr<Owner> ConnectX11(std::string &why)
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        why = "no X display (DISPLAY is not set)";
        return nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        why = "cannot open the X display " + text::Quoted(display);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        why = "the X display " + text::Quoted(display) + " has no such screen";
        return nullptr;
    }
    try {
        return std::make_unique<X11Owner>(connection, screens.data);
    } catch (const ClipboardError &error) {
        // The owner's constructor failed before owning the connection.
        xcb_disconnect(connection);
        why = error.what();
        return nullptr;
    }
}

} // namespace clipboard
