// The clipboard of a Wayland compositor that offers data control, the protocol clipboard tools
// and managers use to set the clipboard without a window or the keyboard focus.
//
// We hold the clipboard once it is confirmed: the compositor has answered a sync sent after
// our set_selection, and our data device has reported the new selection as an offer of exactly
// our text types before any cancelled event for our source. The compositor sends that
// selection event to every data device, ours included, whenever the selection changes, so a
// paste that starts after Take has returned reads our text. Another program taking the
// clipboard after that ends ServeUntilReplaced, not Take.

#include "DataControlProtocols.h"
#include "WaylandConnection.h"
#include "clipboard/Clipboard.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace clipboard {

namespace {

using wayland::Clock;
using wayland::Connection;

// The names readers ask for text by: the MIME types of Wayland programs, and the X11 target
// names that programs from X (and bridges between the two) look for. All of them get the
// same UTF-8 text.
constexpr std::array<const char *, 5> textTypes{"text/plain;charset=utf-8", "text/plain",
                                                "UTF8_STRING", "STRING", "TEXT"};

// How long the compositor may take to answer before we give up on it.
constexpr auto answerTime = std::chrono::seconds(5);
// How long readers still being written to may take once another program has the clipboard.
constexpr auto lastReadersTime = std::chrono::milliseconds(500);

std::vector<std::string> SortedTextTypes()
{
    std::vector<std::string> types(textTypes.begin(), textTypes.end());
    std::sort(types.begin(), types.end());
    return types;
}

template <class Protocol> class DataControlOwner final : public Owner {
    using Manager = typename Protocol::Manager;
    using Device = typename Protocol::Device;
    using Source = typename Protocol::Source;
    using Offer = typename Protocol::Offer;

public:
    DataControlOwner(std::unique_ptr<Connection> connection, Manager *manager)
        : connection_(std::move(connection)), manager_(manager)
    {
        device_ = Protocol::GetDevice(manager_, connection_->Seat());
        Protocol::AddListener(device_, &deviceListener, this);
    }

    ~DataControlOwner() override
    {
        connection_->Readers().CloseAll();
        for (const SeenOffer &seen : offers_)
            Protocol::Destroy(seen.offer);
        if (source_)
            Protocol::Destroy(source_);
        Protocol::Destroy(device_);
        Protocol::Destroy(manager_);
    }

    // Hears the selection the device reports when it is made, so that Take only looks at
    // what comes after its own request.
    std::string Start()
    {
        try {
            if (!connection_->Roundtrip(Clock::now() + answerTime))
                return "the Wayland compositor did not answer";
        } catch (const ClipboardError &error) {
            return error.what();
        }
        return {};
    }

    void Take(std::string_view text) override
    {
        text_ = text;
        if (source_) {
            Protocol::Destroy(source_);
            source_ = nullptr;
        }
        source_ = Protocol::CreateSource(manager_);
        Protocol::AddListener(source_, &sourceListener, this);
        for (const char *type : textTypes)
            Protocol::OfferType(source_, type);
        cancelled_ = false;
        confirmed_ = false;
        awaitingOurSelection_ = true;
        Protocol::SetSelection(device_, source_);

        // First the compositor's answer to a sync sent after set_selection: by then it has
        // handled our request, and (in the compositors we know) reported the new selection.
        // Then that report, should it come later.
        const auto deadline = Clock::now() + answerTime;
        const auto lost = [this] { return cancelled_ || finished_; };
        if (connection_->Roundtrip(deadline, lost))
            connection_->DispatchUntil([&] { return confirmed_ || lost(); }, deadline);
        awaitingOurSelection_ = false;
        // Held once, the text was on the clipboard: whoever takes it next (a clipboard manager
        // that keeps it, say) ends our serving, not the copy.
        if (confirmed_)
            return;
        if (finished_)
            throw ClipboardError("the Wayland compositor's seat went away");
        if (cancelled_)
            throw ClipboardError("another program took the Wayland clipboard at the same moment");
        throw ClipboardError("the Wayland compositor did not confirm the clipboard");
    }

    void ServeUntilReplaced() override
    {
        if (!source_)
            return; // nothing taken, nothing to serve
        try {
            connection_->DispatchUntil([this] { return cancelled_ || finished_; }, std::nullopt);
            // Readers that asked before the change still get the whole text, if they are quick.
            connection_->DispatchUntil([this] { return connection_->Readers().Empty(); },
                                       Clock::now() + lastReadersTime);
        } catch (const ClipboardError &) {
            // The compositor is gone, and with it its clipboard: nothing is left to serve.
        }
        connection_->Readers().CloseAll();
    }

private:
    struct SeenOffer {
        Offer *offer;
        std::vector<std::string> types;
    };

    // ---- the source: readers asking for our text, and the end of our ownership ----

    static void OnSend(void *data, Source *, const char *type, int fd)
    {
        auto *self = static_cast<DataControlOwner *>(data);
        const bool ours = std::any_of(textTypes.begin(), textTypes.end(), [type](const char *t) {
            return std::string_view(t) == type;
        });
        if (ours)
            self->connection_->Readers().Start(fd, self->text_);
        else
            ::close(fd); // a type we never offered: the reader gets nothing rather than a guess
    }

    static void OnCancelled(void *data, Source *)
    {
        static_cast<DataControlOwner *>(data)->cancelled_ = true;
    }

    // ---- the device: offers of the seat's selections, ours included ----

    static void OnDataOffer(void *data, Device *, Offer *offer)
    {
        auto *self = static_cast<DataControlOwner *>(data);
        self->offers_.push_back(SeenOffer{offer, {}});
        Protocol::AddListener(offer, &offerListener, self);
    }

    static void OnOfferType(void *data, Offer *offer, const char *type)
    {
        auto *self = static_cast<DataControlOwner *>(data);
        if (SeenOffer *seen = self->FindOffer(offer))
            seen->types.emplace_back(type);
    }

    static void OnSelection(void *data, Device *, Offer *offer)
    {
        auto *self = static_cast<DataControlOwner *>(data);
        if (self->awaitingOurSelection_ && offer && !self->cancelled_) {
            const SeenOffer *seen = self->FindOffer(offer);
            if (seen) {
                std::vector<std::string> types = seen->types;
                std::sort(types.begin(), types.end());
                types.erase(std::unique(types.begin(), types.end()), types.end());
                self->confirmed_ = types == SortedTextTypes();
            }
        }
        self->Replace(self->selection_, offer);
    }

    static void OnPrimarySelection(void *data, Device *, Offer *offer)
    {
        auto *self = static_cast<DataControlOwner *>(data);
        self->Replace(self->primary_, offer);
    }

    static void OnFinished(void *data, Device *)
    {
        static_cast<DataControlOwner *>(data)->finished_ = true;
    }

    SeenOffer *FindOffer(Offer *offer)
    {
        const auto found = std::find_if(offers_.begin(), offers_.end(),
                                        [offer](const SeenOffer &s) { return s.offer == offer; });
        return found == offers_.end() ? nullptr : &*found;
    }

    // A new offer takes the place of the last one for that selection, which is then of no
    // further use (unless it is still the other selection's).
    void Replace(Offer *&current, Offer *offer)
    {
        Offer *previous = current;
        current = offer;
        if (!previous || previous == selection_ || previous == primary_)
            return;
        Protocol::Destroy(previous);
        std::erase_if(offers_, [previous](const SeenOffer &s) { return s.offer == previous; });
    }

    static constexpr typename Protocol::SourceListener sourceListener{&OnSend, &OnCancelled};
    static constexpr typename Protocol::DeviceListener deviceListener{
        &OnDataOffer, &OnSelection, &OnFinished, &OnPrimarySelection};
    static constexpr typename Protocol::OfferListener offerListener{&OnOfferType};

    std::unique_ptr<Connection> connection_;
    Manager *manager_;
    Device *device_ = nullptr;
    Source *source_ = nullptr;
    std::string_view text_;
    std::vector<SeenOffer> offers_; // introduced by the device and not yet destroyed
    Offer *selection_ = nullptr;
    Offer *primary_ = nullptr;
    bool awaitingOurSelection_ = false;
    bool confirmed_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
};

template <class Protocol>
std::unique_ptr<Owner> MakeOwner(std::unique_ptr<Connection> connection,
                                 const Connection::Global &global, std::string &why)
{
    const std::uint32_t version = std::min(global.version, Protocol::newestVersion);
    auto *manager = static_cast<typename Protocol::Manager *>(
        connection->Bind(global, Protocol::managerInterface, version));
    auto owner = std::make_unique<DataControlOwner<Protocol>>(std::move(connection), manager);
    why = owner->Start();
    if (!why.empty())
        return nullptr;
    return owner;
}

} // namespace

std::unique_ptr<Owner> ConnectWayland(std::string &why)
{
    std::unique_ptr<Connection> connection = Connection::Open(why);
    if (!connection)
        return nullptr;
    // The stable form where the compositor offers it, else wlroots' own.
    const auto ext = connection->Find(wayland::ExtDataControl::managerName);
    const auto wlr = connection->Find(wayland::WlrDataControl::managerName);
    if (!ext && !wlr) {
        why = "the Wayland compositor offers no way to set the clipboard (data-control)";
        return nullptr;
    }
    if (!connection->Seat()) {
        why = "the Wayland compositor has no seat, so no clipboard";
        return nullptr;
    }
    if (ext)
        return MakeOwner<wayland::ExtDataControl>(std::move(connection), *ext, why);
    return MakeOwner<wayland::WlrDataControl>(std::move(connection), *wlr, why);
}

} // namespace clipboard
