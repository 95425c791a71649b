/*
 * Speaks AGW to a packet engine over a Link. Opened asks for the version and starts a timer; the
 * first version answer stops it, and only then are raw frames switched on and the link made ready.
 * From there OnFrame sorts what the reader cuts out of the stream: port lists update ports_, raw
 * frames become packets for the link. raw_on_ and the handshake timer together hold the stage of
 * the connection, and Closed clears both.
 */
#include "velmod/links/engine_protocol.h"

#include "aprs/ax25_frame.h"
#include "engine/agw_frame.h"
#include "engine/connection.h"
#include "engine/frame_reader.h"

namespace velmod_runtime {
namespace {

class EngineProtocol : public LinkProtocol {
 public:
  EngineProtocol(env::Env& env, const station_folder::StationIdentity& station)
      : station_(station), reader_(engine::Connection::KeptDataBytes), handshake_(env) {}

  void Opened(Link& link) override {
    // A fresh reader drops any half frame left from the previous stream, which would otherwise be
    // joined to the new stream's first bytes.
    reader_ = engine::FrameReader(engine::Connection::KeptDataBytes);
    raw_on_ = false;
    // A failed Write has already run Link::Lost, and through it Closed. Starting the timer after
    // that would let it fire during the pause or the next attempt.
    if (!link.Write(engine::VersionRequestFrame())) return;
    // An AGW engine answers its version at once; a program that took the
    // connection and says nothing is most often Dire Wolf's KISS port.
    handshake_.Start(EngineHandshakeTime, [&link] {
      link.Lost("something listens at " + link.place().Where() + " but does not speak AGW: no answer to the version "
                "request in " + std::to_string(EngineHandshakeTime.count()) + " s. Is it a KISS port (Dire Wolf's "
                "KISSPORT)? Set AGWPE_PORT to the engine's AGW port (Dire Wolf's AGWPORT, 8000 by default), or "
                "VELMOD_KISS=" + link.place().Where() + " to speak KISS there");
    });
  }

  void Feed(std::string_view bytes, Link& link) override {
    reader_.Feed(bytes, [&](const engine::FrameHeader& header, const std::string& data, bool truncated) {
      OnFrame(header, data, truncated, link);
    });
  }

  void Closed() override {
    handshake_.Stop();
    raw_on_ = false;
  }

  base::Result<std::string> Encode(const aprs::Packet& packet, int port) const override {
    return engine::UnprotoFrameOfPacket(port, packet);
  }

  std::vector<int> Ports() const override { return ports_; }

 private:
  void OnFrame(const engine::FrameHeader& header, const std::string& data, bool truncated, Link& link) {
    link.Alive();  // any frame, the answer to a probe too
    // Until raw frames are on, only a version answer inside the handshake time counts. The
    // running() test also drops frames left in the same read after a loss, since Closed stopped
    // the timer. The switch is a toggle: raw_on_ keeps it to one per connection, so the version
    // answers to later probes do not turn raw frames off again.
    if (!raw_on_) {
      if (header.kind != engine::FrameKind::Version || !handshake_.running()) return;
      handshake_.Stop();
      if (!link.Write(engine::RawFramesToggleFrame())) return;
      raw_on_ = true;
      // Which radio ports it has, for what goes out on each (the beacon);
      // an engine that does not answer has port 0.
      if (!link.Write(engine::PortInfoRequestFrame())) return;
      link.Ready(std::string(link.restored() ? "link restored" : "listening") + " on the engine at " +
                 link.place().Where() + " for messages to " + station_.call_sign.text());
      return;
    }
    if (header.kind == engine::FrameKind::PortInfo && !truncated) {
      // An empty list leaves ports_ as it was. Opened does not reset it either, so the last known
      // ports outlive a reconnect.
      if (auto ports = engine::PortsOfPortInfo(data); !ports.empty()) ports_ = std::move(ports);
      return;
    }
    if (header.kind != engine::FrameKind::RawFrame) return;
    link.Received();
    const auto frame = truncated ? std::nullopt : aprs::DecodeRawFrameData(data);
    if (!frame) return link.Skipped();
    // A frame that decodes but is no UI frame is dropped here without being counted as skipped.
    if (auto packet = aprs::PacketOfUiFrame(*frame)) link.Heard(*packet, static_cast<int>(header.port));
  }

  const station_folder::StationIdentity& station_;
  engine::FrameReader reader_;
  bool raw_on_ = false;
  std::vector<int> ports_{0};  // the engine's radio ports, as it said them
  env::Timer handshake_;
};

}  // namespace

std::unique_ptr<Link> MakeEngineLink(env::Env& env, const engine::EngineAddress& address,
                                     const station_folder::StationIdentity& station, LinkListener& listener) {
  LinkSetup setup;
  setup.id = velmod::EngineLink();
  setup.name = "engine";
  setup.kind = "AGW engine";
  setup.place.host = address.host;
  setup.place.port = address.port;
  setup.connect_time = EngineConnectTime;
  setup.closed = "the engine closed the link";
  setup.quiet_limit = EngineQuietLimit;
  setup.quiet = "no answer from the engine";
  setup.probe = engine::VersionRequestFrame();
  return std::make_unique<Link>(env, std::move(setup), std::make_unique<EngineProtocol>(env, station), listener);
}

}  // namespace velmod_runtime
