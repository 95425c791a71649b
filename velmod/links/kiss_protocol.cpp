#include "velmod/links/kiss_protocol.h"

#include <algorithm>
#include <chrono>

#include "aprs/ax25_frame.h"
#include "engine/agw_frame.h"
#include "engine/kiss_frame.h"

namespace velmod_runtime {
namespace {

class KissProtocol : public LinkProtocol {
 public:
  KissProtocol(int tnc_port, std::string kind, const station_folder::StationIdentity& station, std::string setting,
               bool tcp)
      : tnc_port_(tnc_port), kind_(std::move(kind)), station_(station), reader_(tnc_port),
        setting_(std::move(setting)), tcp_(tcp) {}

  void Opened(Link& link) override {
    reader_.Restart();
    framed_ = false;
    unframed_.clear();
    // On TCP the peer may be a packet engine's AGW port named by mistake,
    // which would leave the station deaf: it is asked for its version as
    // AGW asks, once. The request holds no FEND, so a KISS TNC takes it for
    // the noise between frames and drops it; an AGW port answers it.
    if (tcp_) (void)link.Write(engine::VersionRequestFrame());
    link.Ready(std::string(link.restored() ? "link restored" : "listening") + " on the TNC (" + kind_ + ", " +
               link.place().Where() + ", port " + std::to_string(tnc_port_) + ") for messages to " +
               station_.call_sign.text());
  }

  void Feed(std::string_view bytes, Link& link) override {
    if (!framed_ && TellsAgw(bytes)) {
      return link.Lost(setting_ + ": " + link.place().Where() +
                           " speaks AGW (it answered an AGW version request), not KISS: it is a packet engine's AGW "
                           "port. Name it in AGWPE_PORT (or VELMOD_ENGINE), or point " + setting_ +
                           " at its KISS port (Dire Wolf's KISSPORT, 8001 by default)",
                       std::chrono::minutes(5));
    }
    reader_.Feed(bytes, [&](std::string_view ax25) { OnFrame(ax25, link); });
  }

  base::Result<std::string> Encode(const aprs::Packet& packet, int /*port: the TNC's, one*/) const override {
    const auto frame = aprs::UiFrameOfPacket(packet);
    if (!frame) return base::Error("the frame's addresses are no AX.25 call signs");
    if (frame->size() > engine::MaxAx25UiFrameBytes) return base::Error("the frame is longer than an AX.25 UI frame");
    return engine::KissDataFrame(tnc_port_, *frame);
  }

  void AddStatus(LinkStatus& status) const override {
    const auto& skipped = reader_.skipped();
    status.skipped_by = {{"not a data frame of our port", skipped.other_port_or_command},
                         {"too long, or no FEND", skipped.overlong},
                         {"broken escape", skipped.bad_escape},
                         {"bytes before the first FEND", skipped.unframed},
                         {"no UI frame", not_ui_},
                         {"malformed addresses", malformed_}};
    for (const auto& [reason, count] : status.skipped_by) status.skipped += count;
  }

 private:
  void OnFrame(std::string_view ax25, Link& link) {
    link.Received();
    const auto frame = aprs::DecodeAx25(ax25);
    if (!frame) {
      ++malformed_;
      return;
    }
    const auto packet = aprs::PacketOfUiFrame(*frame);
    if (!packet) {
      ++not_ui_;
      return;
    }
    link.Heard(*packet);
  }

  // Whether the bytes before the link's first FEND are an AGW frame (the
  // answer to the version request): no KISS TNC sends one.
  bool TellsAgw(std::string_view bytes) {
    if (bytes.find(static_cast<char>(engine::KissFend)) != std::string_view::npos) {
      framed_ = true;
      return false;
    }
    unframed_.append(bytes.substr(0, engine::HeaderSize - std::min(unframed_.size(), engine::HeaderSize)));
    return unframed_.size() >= engine::HeaderSize && unframed_[4] == 'R';
  }

  int tnc_port_;
  std::string kind_;
  const station_folder::StationIdentity& station_;
  engine::KissReader reader_;
  std::uint64_t not_ui_ = 0, malformed_ = 0;
  std::string setting_;  // VELMOD_KISS, VELMOD_KISS2, ...: as the log names it
  bool tcp_;
  bool framed_ = false;  // a FEND came: a KISS peer
  std::string unframed_;  // the first bytes before any FEND, up to an AGW header
};

}  // namespace

std::unique_ptr<Link> MakeKissLink(env::Env& env, const KissSetting& setting,
                                   const station_folder::StationIdentity& station, LinkListener& listener) {
  LinkSetup setup;
  setup.id = velmod::TncLink(setting.tnc);
  setup.name = velmod::LinkName(setup.id);
  setup.kind = !setting.serial ? "KISS over TCP" : setting.pseudo_terminal ? "KISS pseudo terminal" : "KISS serial";
  if (setting.serial) {
    setup.place.device = setting.device;
    setup.place.baud = setting.baud;
    setup.place.pseudo_terminal = setting.pseudo_terminal;
  } else {
    setup.place.host = setting.host;
    setup.place.port = setting.port;
  }
  setup.connect_time = KissConnectTime;
  setup.closed = setting.serial ? "the device closed" : "the TNC closed the link";
  auto protocol = std::make_unique<KissProtocol>(
      setting.tnc_port, setup.kind, station, setting.tnc == 1 ? "VELMOD_KISS" : "VELMOD_KISS" + std::to_string(setting.tnc),
      !setting.serial);
  return std::make_unique<Link>(env, std::move(setup), std::move(protocol), listener);
}

}  // namespace velmod_runtime
