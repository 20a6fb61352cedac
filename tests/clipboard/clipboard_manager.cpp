// A clipboard manager for the tests, as small as the freedesktop convention allows: it owns
// CLIPBOARD_MANAGER; asked to SAVE_TARGETS, it reads each named target (or, with no list, what
// TARGETS names) from the clipboard's owner, takes the clipboard over and serves what it saved.
// With --refuse it declines every request to save, as a manager may.
//
// It says "ready" on standard output once it owns CLIPBOARD_MANAGER, and "saved" or "refused"
// once it has answered a request.
#include "XcbClient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Saved {
    xcb_atom_t type;
    int format;
    std::string bytes;
};

// Flushes after each line so that a test reading the pipe sees "ready", "saved" or "refused" at
// once, not when the output buffer fills.
void Say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Answers a SelectionRequest with a SelectionNotify sent to the requestor's window; time,
// selection and target are copied from the request, and a property of XCB_NONE means refused. The
// empty event mask sends it to the client that created that window, and the flush sends it without
// waiting for the next request.
void Notify(xcb_connection_t *connection, const xcb_selection_request_event_t &request,
            xcb_atom_t property)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&notify));
    xcb_flush(connection);
}

} // namespace

int main(int argc, char **argv)
{
    // Only the first argument is looked at; with anything else the manager saves.
    const bool refuse = argc > 1 && std::strcmp(argv[1], "--refuse") == 0;
    try {
        XcbClient x;
        xcb_connection_t *c = x.connection();
        const xcb_atom_t manager = x.Atom("CLIPBOARD_MANAGER");
        const xcb_atom_t clipboard = x.Atom("CLIPBOARD");
        const xcb_atom_t saveTargets = x.Atom("SAVE_TARGETS");
        const xcb_atom_t targets = x.Atom("TARGETS");
        const xcb_atom_t nullType = x.Atom("NULL");
        const xcb_atom_t scratch = x.Atom("_TEST_MANAGER_DATA");
        // Exits 1 when the server does not report us as owner, before "ready" is said.
        if (!x.Own(manager, x.ServerTime())) {
            std::fprintf(stderr, "clipboard_manager: another manager runs\n");
            return 1;
        }
        Say("ready");

        // Targets served while we hold CLIPBOARD, keyed by target atom; while empty, every
        // clipboard request is refused.
        std::map<xcb_atom_t, Saved> saved;
        for (;;) {
            // A timeout gives a null event and the loop simply waits again, so the manager runs
            // until it is killed or something throws.
            auto event = x.WaitFor(
                [](const xcb_generic_event_t &e) {
                    return EventType(e) == XCB_SELECTION_REQUEST ||
                           EventType(e) == XCB_SELECTION_CLEAR;
                },
                std::chrono::hours(1));
            if (!event)
                continue;
            if (EventType(*event) == XCB_SELECTION_CLEAR) {
                const auto &clear = *reinterpret_cast<xcb_selection_clear_event_t *>(event.get());
                if (clear.selection == clipboard)
                    saved.clear(); // someone copied anew: what we kept is no longer the clipboard
                continue;
            }
            // Copied out of the event, so it stays valid while later calls wait for more events.
            const auto request = *reinterpret_cast<xcb_selection_request_event_t *>(event.get());
            if (request.selection == manager && request.target == saveTargets) {
                if (refuse) {
                    Notify(c, request, XCB_NONE);
                    Say("refused");
                    continue;
                }
                // The targets to save: the list in the named property, else what TARGETS says.
                std::vector<xcb_atom_t> wanted;
                // Reads up to 4096 32-bit units of the requestor's property without deleting it;
                // the reply is null when the request fails.
                std::unique_ptr<xcb_get_property_reply_t, void (*)(void *)> listed(
                    xcb_get_property_reply(c,
                                           xcb_get_property(c, 0, request.requestor,
                                                            request.property, XCB_ATOM_ATOM, 0,
                                                            4096),
                                           nullptr),
                    &std::free);
                // Only an ATOM list in format 32 counts; the value length is in bytes, so 12 bytes
                // name 3 targets. With no such list, the targets come from TARGETS.
                if (listed && listed->type == XCB_ATOM_ATOM && listed->format == 32) {
                    const auto *atoms =
                        static_cast<const xcb_atom_t *>(xcb_get_property_value(listed.get()));
                    wanted.assign(atoms, atoms + xcb_get_property_value_length(listed.get()) / 4);
                } else {
                    // A refusal leaves bytes empty and so nothing to save; an owner that never
                    // answers throws, which ends the manager with exit 1.
                    auto offered = x.Convert(clipboard, targets, scratch, request.time);
                    const auto *atoms = reinterpret_cast<const xcb_atom_t *>(offered.bytes.data());
                    wanted.assign(atoms, atoms + offered.bytes.size() / 4);
                }
                std::map<xcb_atom_t, Saved> kept;
                // Each target is converted in turn with the save request's time; refused targets
                // are left out rather than failing the save.
                for (xcb_atom_t target : wanted) {
                    auto got = x.Convert(clipboard, target, scratch, request.time);
                    if (!got.refused)
                        kept[target] = Saved{got.type, got.format, std::move(got.bytes)};
                }
                // The && keeps us from taking the clipboard when nothing was kept. On failure the
                // earlier saved data stays.
                const bool ok = !kept.empty() && x.Own(clipboard, x.ServerTime());
                if (ok) {
                    saved = std::move(kept);
                    // An empty NULL-typed property in the requestor's named property, followed by
                    // a notify naming it, tells the requestor the save succeeded.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor,
                                        request.property, nullType, 32, 0, nullptr);
                }
                Notify(c, request, ok ? request.property : XCB_NONE);
                Say(ok ? "saved" : "refused");
                continue;
            }
            if (request.selection == clipboard && !saved.empty()) {
                // A request that names no property gets its answer in a property named after the
                // target.
                const xcb_atom_t property = request.property ? request.property : request.target;
                // TARGETS lists itself, then every saved target: with UTF8_STRING and STRING
                // saved, that is three atoms.
                if (request.target == targets) {
                    std::vector<xcb_atom_t> names{targets};
                    for (const auto &entry : saved)
                        names.push_back(entry.first);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                        XCB_ATOM_ATOM, 32, names.size(), names.data());
                    Notify(c, request, property);
                    continue;
                }
                if (const auto found = saved.find(request.target); found != saved.end()) {
                    const Saved &data = found->second;
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                        data.type, data.format,
                                        data.bytes.size() / (data.format / 8), data.bytes.data());
                    Notify(c, request, property);
                    continue;
                }
            }
            // Other selections, targets we did not save, and any request while nothing is saved
            // are refused.
            Notify(c, request, XCB_NONE);
        }
    } catch (const std::exception &error) {
        // Errors from XcbClient, such as a failed connection or a conversion that never comes, end
        // the manager with exit 1.
        std::fprintf(stderr, "clipboard_manager: %s\n", error.what());
        return 1;
    }
}
