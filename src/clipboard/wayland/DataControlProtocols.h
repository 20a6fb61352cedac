// The two forms of the data-control protocol a compositor may offer: the stable "ext" one and
// wlroots' older one. They have the same requests and events in the same order, only their
// names differ, so the clipboard owner is written once over these two descriptions.
#pragma once

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <cstdint>

namespace clipboard::wayland {

// The stable protocol's types and calls, gathered as static members. WlrDataControl has a member
// of the same name and shape for each one here, so code written against one description compiles
// against the other with no change.
struct ExtDataControl {
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using Source = ext_data_control_source_v1;
    using Offer = ext_data_control_offer_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using SourceListener = ext_data_control_source_v1_listener;
    using OfferListener = ext_data_control_offer_v1_listener;

    // The manager global's interface name and its generated wl_interface, both from the protocol
    // header above; the two must name the same interface.
    static constexpr const char *managerName = "ext_data_control_manager_v1";
    static constexpr const wl_interface *managerInterface = &ext_data_control_manager_v1_interface;
    // The highest manager version this description speaks: 1 here, 2 for the wlroots form below.
    static constexpr std::uint32_t newestVersion = 1;

    // The new source has no types yet: OfferType adds them one by one, and SetSelection then hands
    // the source to a device.
    static Source *CreateSource(Manager *m)
    {
        return ext_data_control_manager_v1_create_data_source(m);
    }
    // The device is tied to one seat, and its selection is that seat's clipboard.
    static Device *GetDevice(Manager *m, wl_seat *seat)
    {
        return ext_data_control_manager_v1_get_data_device(m, seat);
    }
    // Destroy is overloaded on the pointer's type, so one name releases a manager, device, source
    // or offer, and overload resolution picks the right request.
    static void Destroy(Manager *m) { ext_data_control_manager_v1_destroy(m); }

    // data comes back as the first argument of each callback in l, the way a listener finds its
    // object.
    static void AddListener(Device *d, const DeviceListener *l, void *data)
    {
        ext_data_control_device_v1_add_listener(d, l, data);
    }
    // Makes s the seat's selection, replacing whatever another client had set there.
    static void SetSelection(Device *d, Source *s)
    {
        ext_data_control_device_v1_set_selection(d, s);
    }
    static void Destroy(Device *d) { ext_data_control_device_v1_destroy(d); }

    static void AddListener(Source *s, const SourceListener *l, void *data)
    {
        ext_data_control_source_v1_add_listener(s, l, data);
    }
    static void OfferType(Source *s, const char *type)
    {
        ext_data_control_source_v1_offer(s, type);
    }
    static void Destroy(Source *s) { ext_data_control_source_v1_destroy(s); }

    static void AddListener(Offer *o, const OfferListener *l, void *data)
    {
        ext_data_control_offer_v1_add_listener(o, l, data);
    }
    static void Destroy(Offer *o) { ext_data_control_offer_v1_destroy(o); }
};

// The same calls under wlroots' zwlr_ names, for compositors that offer only that form.
struct WlrDataControl {
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using Source = zwlr_data_control_source_v1;
    using Offer = zwlr_data_control_offer_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using SourceListener = zwlr_data_control_source_v1_listener;
    using OfferListener = zwlr_data_control_offer_v1_listener;

    static constexpr const char *managerName = "zwlr_data_control_manager_v1";
    static constexpr const wl_interface *managerInterface = &zwlr_data_control_manager_v1_interface;
    // The wlroots form goes one version higher than the ext form, which is why each description
    // carries its own newest version.
    static constexpr std::uint32_t newestVersion = 2;

    static Source *CreateSource(Manager *m)
    {
        return zwlr_data_control_manager_v1_create_data_source(m);
    }
    static Device *GetDevice(Manager *m, wl_seat *seat)
    {
        return zwlr_data_control_manager_v1_get_data_device(m, seat);
    }
    static void Destroy(Manager *m) { zwlr_data_control_manager_v1_destroy(m); }

    static void AddListener(Device *d, const DeviceListener *l, void *data)
    {
        zwlr_data_control_device_v1_add_listener(d, l, data);
    }
    static void SetSelection(Device *d, Source *s)
    {
        zwlr_data_control_device_v1_set_selection(d, s);
    }
    static void Destroy(Device *d) { zwlr_data_control_device_v1_destroy(d); }

    static void AddListener(Source *s, const SourceListener *l, void *data)
    {
        zwlr_data_control_source_v1_add_listener(s, l, data);
    }
    static void OfferType(Source *s, const char *type)
    {
        zwlr_data_control_source_v1_offer(s, type);
    }
    static void Destroy(Source *s) { zwlr_data_control_source_v1_destroy(s); }

    static void AddListener(Offer *o, const OfferListener *l, void *data)
    {
        zwlr_data_control_offer_v1_add_listener(o, l, data);
    }
    static void Destroy(Offer *o) { zwlr_data_control_offer_v1_destroy(o); }
};

} // namespace clipboard::wayland
