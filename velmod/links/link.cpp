/*
 * Keeps one connection to a peer going on behalf of a LinkProtocol. Open connects, OnOpened wraps
 * the stream and hands it to the protocol, and the protocol calls Ready once the peer will do.
 * Failed connects, failed writes, a peer that takes nothing and one that stays quiet all end in
 * Lost, which clears the connection and sets the timer that calls Open again. Since Write can
 * itself end in Lost, code that has called it must check the result or the phase before going on.
 */
#include "velmod/links/link.h"

#include "aprs/aprs_message.h"
#include "base/host_port.h"
#include "velmod/core/time_text.h"

namespace velmod_runtime {
namespace {

// How often what waits for a peer is looked at.
constexpr auto kTakingCheck = std::chrono::seconds(1);

}  // namespace

std::string PeerPlace::Where() const {
  if (serial()) return pseudo_terminal ? device : device + " at " + std::to_string(baud) + " baud";
  return base::JoinHostPort(host, port);
}

Link::Link(env::Env& env, LinkSetup setup, std::unique_ptr<LinkProtocol> protocol, LinkListener& listener)
    : env_(env),
      setup_(std::move(setup)),
      protocol_(std::move(protocol)),
      listener_(listener),
      retry_(env),
      stable_(env),
      taking_(env),
      quiet_(env) {
  status_.name = setup_.name;
  status_.radio = setup_.id.network() == velmod::Network::Radio;
  status_.kind = setup_.kind;
  status_.where = setup_.place.Where();
}

Link::~Link() = default;

// The since time moves when the link goes up or down, and at each pause, so a peer that stays away
// shows its latest failed attempt. was_ready_before_ is set on leaving Ready, not on entering it,
// so it is still false while the first Ready is under way.
void Link::Enter(LinkPhase phase) {
  if (phase_ == LinkPhase::Ready) was_ready_before_ = true;
  phase_ = phase;
  const bool up = phase == LinkPhase::Ready;
  if (up != status_.up || phase == LinkPhase::Paused) status_.since = env_.WallNow();
  status_.up = up;
}

void Link::Open() {
  Enter(LinkPhase::Connecting);
  if (setup_.place.serial()) return OnOpened(env_.OpenSerial(setup_.place.device, setup_.place.baud));
  attempt_ = env_.ConnectTcp(setup_.place.host, setup_.place.port, setup_.connect_time,
                             [this](base::Result<std::unique_ptr<env::Stream>> stream) {
                               OnOpened(std::move(stream));
                             });
}

// The order matters. Opened may write and may call Ready at once, as the KISS protocol does, so
// the phase and stream_ must be set before it. It comes last because it may also lose the link,
// and nothing after it would then hold.
void Link::OnOpened(base::Result<std::unique_ptr<env::Stream>> stream) {
  attempt_.reset();
  if (!stream) return Lost(stream.error().message());
  Enter(LinkPhase::Handshaking);
  stream_ = std::make_unique<env::BufferedStream>(
      std::move(*stream), LinkStreamLimits, [this](std::string_view bytes) { protocol_->Feed(bytes, *this); },
      [this](bool peer_closed, const std::string& why) { Lost(peer_closed ? setup_.closed : why); });
  last_alive_ = env_.Now();
  probed_at_ = {};
  if (setup_.quiet_limit > env::Duration::zero()) {
    CheckQuiet(setup_.probe.empty() ? setup_.quiet_limit : setup_.quiet_limit / 2);
  }
  protocol_->Opened(*this);
}

void Link::Ready(const std::string& line) {
  // The KISS protocol ignores the result of its first write and calls Ready regardless; this test
  // keeps a link that was just lost from being shown as up.
  if (phase_ != LinkPhase::Handshaking) return;  // lost while the bytes of this read were parsed
  Enter(LinkPhase::Ready);
  status_.problem.clear();
  said_problem_.clear();
  listener_.Report(line);
  listener_.OnLinkChanged(setup_.id);
  // Lost stops this timer, so a link that falls sooner keeps its grown pause.
  stable_.Start(LinkStableTime, [this] { backoff_.Reset(); });
}

void Link::Heard(const aprs::Packet& packet, int port) {
  if (!stream_) return;  // lost while the bytes of this read were parsed
  // A heard packet does not start the pauses over: a peer that passes one
  // on and closes each time would be reconnected every second. An answer
  // the peer took does (CheckTaking), and so does a minute up.
  ++status_.ports[port].heard;
  listener_.OnPacket(setup_.id.OnPort(port), packet);
}

base::Status Link::Write(std::string_view bytes) {
  if (!stream_) return base::Error::Unavailable("no link to the " + setup_.name);
  if (auto sent = stream_->Send(bytes); !sent) {
    Lost(sent.error().message());
    return base::Error::Unavailable(sent.error().Within("the " + setup_.name).message());
  }
  WatchTaking();
  return base::Ok();
}

base::Status Link::Send(const velmod::OutgoingFrame& frame) {
  const int port = frame.link.port;
  if (!CanSend()) return base::Error::Unavailable(WhyNotSending());
  // A peer that closed its side would lose what is written to it.
  if (stream_->PeerClosed()) {
    Lost(setup_.closed);
    return base::Error::Unavailable("no link to the " + setup_.name + " (" + setup_.closed + ")");
  }
  const auto bytes = protocol_->Encode(frame.packet, port);
  if (!bytes) return bytes.error();
  if (auto written = Write(*bytes); !written) return written;
  // The frame's end is the stream's sent count just after writing it. If 100 bytes went before and
  // the frame has 60, its end is 160, and it counts as taken once taken() reaches 160. A frame
  // whose write failed is not queued: the caller learns of it from the returned error, not from
  // OnNotSent.
  outgoing_.push_back({stream_->sent(), frame});
  ++status_.frames_out;
  ++status_.ports[port].sent;
  return base::Ok();
}

void Link::WatchTaking() {
  if (taking_.running()) return;
  last_taken_ = stream_->taken();
  moved_at_ = env_.Now();
  taking_.Start(kTakingCheck, [this] { CheckTaking(); });
}

void Link::CheckTaking() {
  if (!stream_) return;
  const auto taken = stream_->taken();
  while (!outgoing_.empty() && outgoing_.front().end <= taken) {
    if (outgoing_.front().frame.IsMessage()) backoff_.Reset();  // the link carried an answer
    outgoing_.pop_front();
  }
  // Any progress starts the clock over, so a slow peer is kept and only one that takes nothing for
  // the whole of LostPeerTime is lost.
  if (taken != last_taken_) {
    last_taken_ = taken;
    moved_at_ = env_.Now();
  }
  if (taken >= stream_->sent()) return;  // all taken: nothing to watch
  if (env_.Now() - moved_at_ >= env::LostPeerTime) {
    return Lost("the " + setup_.name + " took nothing of what waits for it for " + velmod::SecondsText(env::LostPeerTime));
  }
  taking_.Start(kTakingCheck, [this] { CheckTaking(); });
}

// Each check sets the next for the earliest moment it could matter. With a probe and a limit of 60
// s, the first check comes at 30 s and probes. If nothing arrives, the next at 60 s finds 60 s of
// quiet and loses the link. If an answer came at 31 s, the check at 60 s sees 29 s of quiet and
// looks again in 1 s. Without a probe, only the full limit counts.
void Link::CheckQuiet(env::Duration after) {
  quiet_.Start(after, [this] {
    const auto now = env_.Now();
    const auto quiet = now - last_alive_;
    const auto limit = setup_.quiet_limit;
    if (quiet >= limit) return Lost(setup_.quiet + " for " + velmod::SecondsText(limit));
    const bool probe = !setup_.probe.empty();
    if (probe && quiet >= limit / 2) {
      // Asked once in each quiet spell.
      if (probed_at_ <= last_alive_) {
        // A failed probe has already run Lost, which stopped this timer; setting it again would
        // carry the check into the pause.
        if (!Write(setup_.probe)) return;
        probed_at_ = now;
      }
      return CheckQuiet(limit - quiet);
    }
    CheckQuiet((probe ? limit / 2 : limit) - quiet);
  });
}

void Link::TellNotTaken(const std::string& why) {
  if (outgoing_.empty()) return;
  const auto taken = stream_ ? stream_->taken() : 0;
  // The queue is emptied before the listener is called, so each frame is told at most once. Frames
  // the peer took in full are dropped without a word.
  for (auto& outgoing : std::exchange(outgoing_, {})) {
    if (outgoing.end > taken) listener_.OnNotSent(outgoing.frame, "the link was lost (" + why + ")");
  }
}

void Link::Lost(const std::string& why, std::optional<env::Duration> pause) {
  // This must come before the stream is reset, because it reads how much the peer has taken.
  TellNotTaken(why);
  stream_.reset();
  attempt_.reset();
  retry_.Stop();
  stable_.Stop();
  taking_.Stop();
  quiet_.Stop();
  protocol_->Closed();
  const bool was_ready = phase_ == LinkPhase::Ready;
  Enter(LinkPhase::Paused);
  // A pause given by the caller leaves the backoff untouched; otherwise the waits run 1, 2, 4, 8,
  // 16, then 30 s.
  const env::Duration wait = pause ? *pause : env::Duration(backoff_.NextWait());
  if (was_ready) {
    status_.problem = "link lost (" + why + ")";
    listener_.Report(setup_.name + " link lost (" + why + "); reconnecting in " + velmod::SecondsText(wait));
  } else {
    // A peer that stays away is said once, not at every attempt.
    status_.problem = setup_.name + " not reachable (" + why + ")";
    // Ready clears said_problem_, so the same reason is reported again in a later outage, and a
    // changed reason is reported at once.
    if (status_.problem != said_problem_) {
      listener_.Report(status_.problem + "; trying again in " + velmod::SecondsText(wait) + ", then at most every " +
                       velmod::SecondsText(Backoff::Longest) + " while it lasts");
      said_problem_ = status_.problem;
    }
  }
  retry_.Start(wait, [this] { Open(); });
  if (was_ready) listener_.OnLinkChanged(setup_.id);
}

std::string Link::WhyNotSending() const {
  if (phase_ == LinkPhase::Ready) return "";
  if (phase_ == LinkPhase::Handshaking) {
    if (auto why = protocol_->NotReady(); !why.empty()) return why;
  }
  return "no link to the " + setup_.name + " (" + status_.problem + ")";
}

// The protocol adds to a copy. KISS adds its counts to skipped, and on status_ itself they would
// be added again at each call.
LinkStatus Link::status() const {
  LinkStatus status = status_;
  protocol_->AddStatus(status);
  return status;
}

}  // namespace velmod_runtime
