// A link over which velmod hears questions and sends acknowledgements and
// answers: the radio (an AGW engine or a KISS TNC) or APRS-IS. One Link
// holds what every link does the same way, on the Env's loop and never
// waiting: it opens the connection (TCP, or a serial device), bounds the
// stream both ways, pauses between attempts longer while the peer keeps
// failing or dropping the link (1 s, doubling to 30 s; back to 1 s once the
// link stood a minute or carried an answer), notices a lost peer (one that
// closes, fails, stays silent past its protocol's limit, or takes nothing
// of what waits for it within env::LostPeerTime), and keeps the link's
// status, saying a lasting problem once. What a protocol adds (the
// engine's handshake, KISS framing, the APRS-IS login and lines) is its
// LinkProtocol, which frames and parses and tells the Link what it needs,
// as one client with its phase's line handler swapped in.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/packet.h"
#include "base/result.h"
#include "env/buffered_stream.h"
#include "env/env.h"
#include "velmod/links/link_view.h"
#include "velmod/core/link_id.h"
#include "velmod/core/outgoing_frame.h"
#include "velmod/links/backoff.h"

namespace velmod_runtime {

using SteadyTime = env::SteadyTime;
using WallTime = env::WallTime;

// What the status page shows of a link.
using LinkStatus = velmod::LinkView;

// The limits on every link's stream: what a peer may leave unread before
// it is dropped, what one turn reads of it (some 60 questions: a burst is
// taken over a few short turns, each with the others' turns between).
inline constexpr env::StreamLimits LinkStreamLimits{64 * 1024, 4 * 1024};
// A link that stood this long starts its pauses over.
inline constexpr auto LinkStableTime = std::chrono::seconds(60);

// Where a link's peer is: a TCP host and port, or a serial device.
struct PeerPlace {
  std::string host, port;
  std::string device;  // a serial device when not empty
  int baud = 0;
  bool pseudo_terminal = false;  // a serial device without a rate
  bool serial() const { return !device.empty(); }
  // "HOST:PORT" ("[V6]:PORT"), "DEVICE at BAUD baud", or "DEVICE" for a
  // pseudo terminal.
  std::string Where() const;
};

// What the links tell velmod, each under its id.
class LinkListener {
 public:
  virtual ~LinkListener() = default;
  // A packet heard on `link` (the link's id with the port it was heard on).
  virtual void OnPacket(const velmod::LinkId& link, const aprs::Packet& packet) = 0;
  // A packet the link accepted was never taken by its peer: the link was
  // lost with it still waiting. It did not go out.
  virtual void OnNotSent(const velmod::OutgoingFrame& frame, const std::string& why) = 0;
  // Whether `link` (any of its ports) can send may have changed: ask it (CanSend).
  virtual void OnLinkChanged(const velmod::LinkId& link) = 0;
  // A line for the log.
  virtual void Report(const std::string& line) = 0;
};

class Link;

// A protocol on a link. Its calls come from the Link, with the Link to
// answer to.
class LinkProtocol {
 public:
  virtual ~LinkProtocol() = default;
  // The stream stands: the protocol starts over (its parser, its
  // handshake) and calls link.Ready once packets can flow (the engine's
  // version answered and raw frames on; KISS at once; APRS-IS once the
  // server verified the login): one signal, the same for every protocol.
  virtual void Opened(Link& link) = 0;
  // Bytes from the peer.
  virtual void Feed(std::string_view bytes, Link& link) = 0;
  // The link went down.
  virtual void Closed() {}
  // Why packets cannot be sent yet while the stream stands and the
  // protocol has not called Ready (a login not answered, or unverified);
  // empty: the link's own reason is said.
  virtual std::string NotReady() const { return ""; }
  // The packet in the protocol's form for the radio port `port` (0 where
  // the protocol has one), or why it cannot be sent.
  virtual base::Result<std::string> Encode(const aprs::Packet& packet, int port) const = 0;
  // What the protocol adds to the link's status (skipped frames by
  // reason, the server, the login).
  virtual void AddStatus(LinkStatus& /*status*/) const {}
  // The station's identity changed.
  virtual void StationChanged(Link& /*link*/) {}
  // The radio ports it sends on (an engine's, as it said them).
  virtual std::vector<int> Ports() const { return {0}; }
};

// What a protocol's link is, beyond its protocol.
struct LinkSetup {
  velmod::LinkId id;   // its place in velmod's set of links (port 0)
  std::string name;    // "engine", "TNC", "APRS-IS": the page's and the log's
  std::string kind;    // "AGW engine", "KISS over TCP", "KISS serial", or empty
  PeerPlace place;
  env::Duration connect_time = std::chrono::seconds(5);
  std::string closed;  // what a peer that closed did, for the log
  // The peer is lost after this long without a sign of life
  // (Link::Alive); zero: a quiet peer is fine. With a probe, the peer is
  // sent it half-way, to make it answer.
  env::Duration quiet_limit{};
  std::string quiet;   // what went missing, for the log: "no line from the server"
  std::string probe;
};

// Where a link is in its life. Enter() is the one place it changes:
//   Connecting  -> Handshaking (the stream stands) or Paused (it could not be made)
//   Handshaking -> Ready (the protocol's Ready: packets can flow) or Paused
//   Ready       -> Paused (lost)
//   Paused      -> Connecting (the pause is over)
enum class LinkPhase { Connecting, Handshaking, Ready, Paused };

class Link {
 public:
  Link(env::Env& env, LinkSetup setup, std::unique_ptr<LinkProtocol> protocol, LinkListener& listener);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Starts opening; from then on the link keeps itself up.
  void Start() { Open(); }
  // Queues the packet for the peer, on the link's radio port `port`; an
  // error when the link cannot send now, the protocol cannot carry it, or
  // the peer is gone (the link is then lost and made again).
  // The frame out on its link's port (frame.link.port).
  base::Status Send(const velmod::OutgoingFrame& frame);
  // Whether acknowledgements and answers can go out over it now.
  bool CanSend() const { return phase_ == LinkPhase::Ready; }
  LinkPhase phase() const { return phase_; }
  // Why not, for the log and the page; empty when it can.
  std::string WhyNotSending() const;
  LinkStatus status() const;
  // Bytes queued for the peer and not yet written to it.
  std::size_t Unsent() const { return stream_ ? stream_->unsent() : 0; }
  const velmod::LinkId& id() const { return setup_.id; }
  // The radio ports it sends on: the engine's every port, one otherwise.
  std::vector<int> Ports() const { return protocol_->Ports(); }
  // The station's identity changed (the settings were read again).
  void StationChanged() { protocol_->StationChanged(*this); }

  // For the protocol.
  env::Env& env() const { return env_; }
  const PeerPlace& place() const { return setup_.place; }
  // Whether the link was ready before (a new one is "restored").
  bool restored() const { return was_ready_before_; }
  // Packets can flow: said with line.
  void Ready(const std::string& line);
  // A packet from the peer, heard on its radio port `port`; a frame or
  // line from it (counted); any sign of life.
  void Heard(const aprs::Packet& packet, int port = 0);
  void Received() {
    ++status_.frames_in;
    Alive();
  }
  void Alive() { last_alive_ = env_.Now(); }
  void Skipped() { ++status_.skipped; }
  void Report(const std::string& line) { listener_.Report(line); }
  // Protocol bytes for the peer (a handshake, a login); an error, and the
  // link lost, when they cannot go.
  base::Status Write(std::string_view bytes);
  // The link is lost (or could not be made): said, and opened again after
  // `pause`, by default the growing one.
  void Lost(const std::string& why, std::optional<env::Duration> pause = std::nullopt);

 private:
  // The phase changes, and what it shows on the page with it.
  void Enter(LinkPhase phase);
  void Open();
  void OnOpened(base::Result<std::unique_ptr<env::Stream>> stream);
  // Watches what was sent until the peer has taken it all.
  void WatchTaking();
  void CheckTaking();
  void CheckQuiet(env::Duration after);
  void TellNotTaken(const std::string& why);

  env::Env& env_;
  LinkSetup setup_;
  std::unique_ptr<LinkProtocol> protocol_;
  LinkListener& listener_;
  std::unique_ptr<env::Attempt> attempt_;
  std::unique_ptr<env::BufferedStream> stream_;
  LinkPhase phase_ = LinkPhase::Paused;  // until Start
  bool was_ready_before_ = false;         // a link that is Ready again is "restored"
  std::string said_problem_;  // the failure said last, so that one that lasts is said once
  Backoff backoff_;
  env::Timer retry_, stable_, taking_, quiet_;
  SteadyTime last_alive_{}, moved_at_{}, probed_at_{};
  std::uint64_t last_taken_ = 0;
  struct Outgoing {
    std::uint64_t end;  // the stream's count of bytes sent once it is in
    velmod::OutgoingFrame frame;
  };
  std::deque<Outgoing> outgoing_;  // sent, and not known to be taken
  LinkStatus status_;
};

}  // namespace velmod_runtime
