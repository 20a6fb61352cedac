// A compositor that is nothing but a seat and the data-control managers named on its command
// line, for what no compositor in Debian 12 offers: the stable ext form of data control, and
// wlroots' form at version 1. It reports on standard output, a line each:
//   bound <interface> <version>   a client bound a data-control manager
//   selection <type>,<type>,...   a client put a source on the clipboard
//   text <hex>                    what that source wrote for text/plain;charset=utf-8
//   cleared                       after "clear" on standard input: the clipboard emptied
//
// Usage: fake_data_control_compositor SOCKET (ext|wlr1|wlr2)... [--no-echo]
// --no-echo leaves out the selection event a compositor sends when the clipboard changes.
//
// Both forms have the same requests and events in the same order, so one implementation,
// with the opcodes below, serves either.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

extern "C" {
// The interface tables of both forms are declared here with C linkage; their definitions must be
// linked in from the protocols' generated code.
extern const struct wl_interface ext_data_control_manager_v1_interface;
extern const struct wl_interface ext_data_control_device_v1_interface;
extern const struct wl_interface ext_data_control_source_v1_interface;
extern const struct wl_interface ext_data_control_offer_v1_interface;
extern const struct wl_interface zwlr_data_control_manager_v1_interface;
extern const struct wl_interface zwlr_data_control_device_v1_interface;
extern const struct wl_interface zwlr_data_control_source_v1_interface;
extern const struct wl_interface zwlr_data_control_offer_v1_interface;
}

namespace {

// Events, by opcode.
enum : std::uint32_t { deviceDataOffer = 0, deviceSelection = 1 };
// Source events: send(mime type, fd) and cancelled; offer event 0 announces one mime type.
enum : std::uint32_t { sourceSend = 0, sourceCancelled = 1 };
enum : std::uint32_t { offerOffer = 0 };

// One form's four interfaces. A manager global's data and each device's user data point at one of
// the two constants below, so handlers know which interfaces to create.
struct Form {
    const wl_interface *manager, *device, *source, *offer;
};
const Form ext{&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
               &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface};
const Form wlr{&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
               &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface};

// A client's source together with the mime types it has offered so far, in the order it offered
// them.
struct Source {
    wl_resource *resource;
    std::vector<std::string> types;
};

// The compositor's only state: devices and sources hold every live resource of those kinds across
// clients, selection is one of the sources or null, and readBack gathers the bytes of the read in
// progress.
struct State {
    wl_display *display = nullptr;
    bool echo = true;
    std::vector<wl_resource *> devices;
    std::vector<Source> sources;
    wl_resource *selection = nullptr; // the source on the clipboard
    std::string readBack;
} state;

// Flushed so that the test reading the pipe sees each report at once.
void Say(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Null when the resource is not in sources, e.g. after SourceGone removed it. The pointer is only
// good until sources next grows.
Source *FindSource(wl_resource *resource)
{
    const auto found = std::find_if(state.sources.begin(), state.sources.end(),
                                    [resource](const Source &s) { return s.resource == resource; });
    return found == state.sources.end() ? nullptr : &*found;
}

// The destroy request of all four interfaces; destroying a resource runs its destroy callback
// (SourceGone or DeviceGone) where one was set.
void DestroyResource(wl_client *, wl_resource *resource)
{
    wl_resource_destroy(resource);
}

// ---- offers: what each device is told about the clipboard ----

void OfferReceive(wl_client *, wl_resource *, const char *type, int32_t fd)
{
    // A paste reaches whatever source is on the clipboard now, not the one offered when the offer
    // was made. The posted event carries its own duplicate of the descriptor, so ours is closed
    // either way; with no selection the reader gets end of file at once.
    if (state.selection)
        wl_resource_post_event(state.selection, sourceSend, type, fd);
    ::close(fd);
}
// The order must match the offer interface's requests: receive, then destroy.
const struct {
    void (*receive)(wl_client *, wl_resource *, const char *, int32_t);
    void (*destroy)(wl_client *, wl_resource *);
} offerImplementation{&OfferReceive, &DestroyResource};

// With a source, each device gets a new offer of its own form and version, a data_offer event
// introducing it, one offer event per type and then selection naming it. With null, each device
// gets only selection(null), which reports the clipboard empty.
void TellDevices(const Source *source)
{
    for (wl_resource *device : state.devices) {
        wl_resource *offer = nullptr;
        if (source) {
            // The Form that GetDataDevice stored as the device's user data.
            const Form *form = static_cast<const Form *>(wl_resource_get_user_data(device));
            offer = wl_resource_create(wl_resource_get_client(device), form->offer,
                                       wl_resource_get_version(device), 0);
            wl_resource_set_implementation(offer, &offerImplementation, nullptr, nullptr);
            wl_resource_post_event(device, deviceDataOffer, offer);
            for (const std::string &type : source->types)
                wl_resource_post_event(offer, offerOffer, type.c_str());
        }
        wl_resource_post_event(device, deviceSelection, offer);
    }
}

// The event source of the single read in progress, or null when there is none.
wl_event_source *reading = nullptr;

// Reads what the source writes, as a paste would, to its end.
int ReadBack(int fd, std::uint32_t, void *)
{
    // Called each time the pipe is readable; a read of 0 (end) or an error ends the read and
    // reports it.
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        state.readBack.append(buffer, static_cast<std::size_t>(n));
        return 0;
    }
    std::string hex;
    // Each byte becomes two lowercase hex digits, so "{x" is reported as "text 7b78".
    for (unsigned char c : state.readBack) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    Say("text " + hex);
    // The event source is removed before the descriptor it watches is closed.
    wl_event_source_remove(reading);
    reading = nullptr;
    ::close(fd);
    return 0;
}

// Asks the source to write text/plain;charset=utf-8 into a new pipe and watches the read end. It
// returns quietly when a read is already running or no pipe can be made.
void StartReadBack(wl_resource *source)
{
    int ends[2];
    if (reading || ::pipe(ends) != 0)
        return; // one read at a time is all the test needs
    // The event carries its own copy of the write end, so ours must be closed: otherwise the read
    // end would never reach end of file.
    wl_resource_post_event(source, sourceSend, "text/plain;charset=utf-8", ends[1]);
    ::close(ends[1]);
    // Cleared before the read is registered, so the report holds only this source's text.
    state.readBack.clear();
    reading = wl_event_loop_add_fd(wl_display_get_event_loop(state.display), ends[0],
                                   WL_EVENT_READABLE, &ReadBack, nullptr);
}

// ---- sources ----

void SourceOffer(wl_client *, wl_resource *resource, const char *type)
{
    // Types keep their order, and duplicates are kept; the selection report lists them in that
    // order.
    if (Source *source = FindSource(resource))
        source->types.emplace_back(type);
}
const struct {
    void (*offer)(wl_client *, wl_resource *, const char *);
    void (*destroy)(wl_client *, wl_resource *);
} sourceImplementation{&SourceOffer, &DestroyResource};

// Destroy callback of a source: if it was the clipboard, the selection is dropped so no later
// event goes to a destroyed resource; devices are not told.
void SourceGone(wl_resource *resource)
{
    if (state.selection == resource)
        state.selection = nullptr;
    std::erase_if(state.sources, [resource](const Source &s) { return s.resource == resource; });
}

// ---- devices ----

void DeviceSetSelection(wl_client *, wl_resource *, wl_resource *source)
{
    // Only a different previous source is cancelled; setting the same source again cancels
    // nothing, and setting null cancels the old one.
    if (state.selection && state.selection != source)
        wl_resource_post_event(state.selection, sourceCancelled);
    state.selection = source;
    // A null or unknown source gives an empty list, so the report is "selection " with nothing
    // after it.
    const Source *chosen = source ? FindSource(source) : nullptr;
    std::string types;
    for (const std::string &type : chosen ? chosen->types : std::vector<std::string>{})
        types += (types.empty() ? "" : ",") + type;
    Say("selection " + types);
    // With --no-echo no device learns of the change, so the client that set it never sees the
    // selection confirmed.
    if (state.echo)
        TellDevices(chosen);
    // The text is read back even with --no-echo.
    if (source)
        StartReadBack(source);
}
// Accepted and ignored: this compositor has only the clipboard.
void DeviceSetPrimarySelection(wl_client *, wl_resource *, wl_resource *) {}
// The order must match the device interface's requests: set_selection, destroy,
// set_primary_selection.
const struct {
    void (*set_selection)(wl_client *, wl_resource *, wl_resource *);
    void (*destroy)(wl_client *, wl_resource *);
    void (*set_primary_selection)(wl_client *, wl_resource *, wl_resource *);
} deviceImplementation{&DeviceSetSelection, &DestroyResource, &DeviceSetPrimarySelection};

// Destroy callback of a device: removes it so that TellDevices never posts to a destroyed
// resource.
void DeviceGone(wl_resource *resource)
{
    std::erase(state.devices, resource);
}

// ---- managers ----

void CreateDataSource(wl_client *client, wl_resource *manager, std::uint32_t id)
{
    // The manager's user data is the Form that BindManager passed on; the source gets the
    // manager's version.
    const Form *form = static_cast<const Form *>(wl_resource_get_user_data(manager));
    wl_resource *source =
        wl_resource_create(client, form->source, wl_resource_get_version(manager), id);
    wl_resource_set_implementation(source, &sourceImplementation, nullptr, &SourceGone);
    state.sources.push_back(Source{source, {}});
}
// The seat argument is ignored, since there is only one seat.
void GetDataDevice(wl_client *client, wl_resource *manager, std::uint32_t id, wl_resource *)
{
    const Form *form = static_cast<const Form *>(wl_resource_get_user_data(manager));
    wl_resource *device =
        wl_resource_create(client, form->device, wl_resource_get_version(manager), id);
    // The const_cast is only because user data is void *; the Form is never written through it.
    wl_resource_set_implementation(device, &deviceImplementation, const_cast<Form *>(form),
                                   &DeviceGone);
    state.devices.push_back(device);
    // Every new device is told the clipboard is empty, whatever selection is set.
    wl_resource_post_event(device, deviceSelection, nullptr); // the clipboard is empty
}
const struct {
    void (*create_data_source)(wl_client *, wl_resource *, std::uint32_t);
    void (*get_data_device)(wl_client *, wl_resource *, std::uint32_t, wl_resource *);
    void (*destroy)(wl_client *, wl_resource *);
} managerImplementation{&CreateDataSource, &GetDataDevice, &DestroyResource};

// The resource is made at the version the client asked for, and that version is reported, e.g.
// "bound zwlr_data_control_manager_v1 2".
void BindManager(wl_client *client, void *data, std::uint32_t version, std::uint32_t id)
{
    const Form *form = static_cast<const Form *>(data);
    wl_resource *manager = wl_resource_create(client, form->manager, static_cast<int>(version), id);
    wl_resource_set_implementation(manager, &managerImplementation, data, nullptr);
    Say("bound " + std::string(form->manager->name) + " " + std::to_string(version));
}

void BindSeat(wl_client *client, void *, std::uint32_t version, std::uint32_t id)
{
    // Nothing is asked of the seat but to name it in get_data_device.
    wl_resource *seat =
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(seat, nullptr, nullptr, nullptr);
}

// Reads commands from standard input. End of file or an error stops the compositor, so closing the
// test's write channel ends it.
int Command(int fd, std::uint32_t, void *)
{
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        wl_display_terminate(state.display);
        return 0;
    }
    // "clear" counts anywhere in the chunk read.
    if (std::string(buffer, static_cast<std::size_t>(n)).find("clear") != std::string::npos) {
        // Empties the clipboard and tells every device even under --no-echo; the flush puts these
        // events on the wire before "cleared" is printed.
        if (state.selection)
            wl_resource_post_event(state.selection, sourceCancelled);
        state.selection = nullptr;
        TellDevices(nullptr);
        wl_display_flush_clients(state.display);
        Say("cleared");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // At least the socket and one more argument are needed.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOCKET (ext|wlr1|wlr2)... [--no-echo]\n", argv[0]);
        return 2;
    }
    state.display = wl_display_create();
    if (wl_display_add_socket(state.display, argv[1]) != 0) {
        std::perror("wl_display_add_socket");
        return 1;
    }
    // One seat global at version 1, which clients name in get_data_device.
    wl_global_create(state.display, &wl_seat_interface, 1, nullptr, &BindSeat);
    // Each argument after the socket adds a manager global; wlr1 and wlr2 differ only in the
    // version advertised, and unknown words are ignored.
    for (int i = 2; i < argc; ++i) {
        const std::string form = argv[i];
        if (form == "ext")
            wl_global_create(state.display, ext.manager, 1, const_cast<Form *>(&ext), &BindManager);
        else if (form == "wlr1" || form == "wlr2")
            wl_global_create(state.display, wlr.manager, form == "wlr1" ? 1 : 2,
                             const_cast<Form *>(&wlr), &BindManager);
        else if (form == "--no-echo")
            state.echo = false;
    }
    // Standard input carries the "clear" command and, when it ends, the request to stop.
    wl_event_loop_add_fd(wl_display_get_event_loop(state.display), STDIN_FILENO, WL_EVENT_READABLE,
                         &Command, nullptr);
    // Said only after the socket and every global exist, so a client that connects after seeing it
    // finds them all.
    Say("listening");
    // Runs until Command calls wl_display_terminate.
    wl_display_run(state.display);
    wl_display_destroy_clients(state.display);
    wl_display_destroy(state.display);
    return 0;
}
