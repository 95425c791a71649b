/*
 * Keeps a connection to a KISS TNC open and carries packets over it both ways. Open hands its
 * result to OnOpened, which either builds stream_ or has retry_ call Open again; Lost drops the
 * stream and goes back through retry_. Received bytes run from stream_ through reader_ to OnFrame
 * and on to the on_packet hook. A set stream_ is the sign of a working link.
 */
#include "velmod_runtime/kiss_link.h"

#include "aprs/ax25_frame.h"

namespace velmod_runtime {

KissLink::KissLink(env::Env& env, KissSetting setting, std::string listening_for, LinkHooks hooks)
    : env_(env),
      setting_(std::move(setting)),
      listening_for_(std::move(listening_for)),
      hooks_(std::move(hooks)),
      reader_(setting_.tnc_port),
      retry_(env) {
  status_.name = "TNC";
  status_.kind = setting_.serial ? "KISS serial" : "KISS over TCP";
  status_.where = Where();
}

std::string KissLink::Where() const {
  if (setting_.serial) return setting_.device + " at " + std::to_string(setting_.baud) + " baud";
  // A host with a colon is an IPv6 literal, bracketed so that its own colons are not taken for the
  // one before the port.
  const bool v6 = setting_.host.find(':') != std::string::npos;
  return (v6 ? "[" + setting_.host + "]" : setting_.host) + ":" + setting_.port;
}

std::string KissLink::Closed() const { return setting_.serial ? "the device closed" : "the TNC closed the link"; }

void KissLink::Open() {
  // A serial device is opened within this call, while a TCP attempt answers later through the
  // callback; both end in OnOpened.
  if (setting_.serial) return OnOpened(env_.OpenSerial(setting_.device, setting_.baud));
  attempt_ = env_.ConnectTcp(setting_.host, setting_.port, KissConnectTime,
                             [this](base::Result<std::unique_ptr<env::Stream>> stream) {
                               OnOpened(std::move(stream));
                             });
}

void KissLink::OnOpened(base::Result<std::unique_ptr<env::Stream>> stream) {
  attempt_.reset();
  if (!stream) {
    const auto wait = backoff_.NextWait();
    const std::string problem = "TNC not reachable (" + stream.error().message() + ")";
    // A device that stays unplugged is said once, not at every attempt.
    if (problem != said_problem_) {
      hooks_.report(problem + "; trying again, at least every " + std::to_string(Backoff::Longest.count()) + " s");
      said_problem_ = problem;
    }
    // status_.since is left alone here, so after a loss it keeps the time the link went down
    // through the failed attempts.
    status_.up = false;
    status_.problem = problem;
    retry_.Start(wait, [this] { Open(); });
    return;
  }
  reader_.Restart();
  stream_ = std::make_unique<env::BufferedStream>(
      std::move(*stream), LinkStreamLimits,
      [this](std::string_view bytes) {
        // One read may hold several frames, and handling one can lose the link, as when a reply
        // sent from on_packet fails; the frames after it are then dropped.
        reader_.Feed(bytes, [this](std::string_view ax25) {
          if (stream_) OnFrame(ax25);
        });
      },
      [this](bool peer_closed, const std::string& why) { Lost(peer_closed ? Closed() : why); });
  backoff_.Reset();
  said_problem_.clear();
  status_.up = true;
  status_.since = env_.WallNow();
  status_.problem.clear();
  hooks_.report(std::string(had_link_ ? "link restored" : "listening") + " on the TNC (" + status_.kind + ", " +
                Where() + ", port " + std::to_string(setting_.tnc_port) + ") for messages to " + listening_for_);
  had_link_ = true;
}

void KissLink::OnFrame(std::string_view ax25) {
  ++status_.frames_in;
  const auto frame = aprs::DecodeAx25(ax25);
  if (!frame) {
    ++malformed_;
    return;
  }
  if (!frame->is_ui()) {
    ++not_ui_;
    return;
  }
  hooks_.on_packet(frame->source, frame->info);
}

void KissLink::Lost(const std::string& why) {
  stream_.reset();
  status_.up = false;
  status_.since = env_.WallNow();
  status_.problem = "link lost (" + why + ")";
  said_problem_.clear();
  hooks_.report("TNC link lost (" + why + "); opening it again");
  // The first attempt after a loss waits Backoff::First; backoff_ is only asked for a wait once an
  // attempt fails.
  retry_.Start(Backoff::First, [this] { Open(); });
}

// More than a query: a peer found closed is torn down here through Lost, so stream_ may be gone
// after the call.
bool KissLink::CanSend() {
  if (!stream_) return false;
  if (stream_->PeerClosed()) {
    Lost(Closed());
    return false;
  }
  return true;
}

base::Status KissLink::Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) {
  if (!CanSend()) return base::Error("no link to the TNC");
  const auto frame = aprs::EncodeUiFrame(from, path, info);
  if (!frame) return base::Error("the frame's addresses are no AX.25 call signs");
  if (frame->size() > engine::MaxAx25UiFrameBytes) return base::Error("the frame is longer than an AX.25 UI frame");
  // A refused write loses the link, while the address and length errors above leave it standing.
  if (auto sent = stream_->Send(engine::KissDataFrame(setting_.tnc_port, *frame)); !sent) {
    Lost(sent.error().message());
    return sent.error().Within("the TNC");
  }
  ++status_.frames_out;
  return base::Ok();
}

LinkStatus KissLink::status() const {
  LinkStatus status = status_;
  const auto& skipped = reader_.skipped();
  status.skipped_by = {{"not a data frame of our port", skipped.other_port_or_command},
                       {"too long, or no FEND", skipped.overlong},
                       {"broken escape", skipped.bad_escape},
                       {"bytes before the first FEND", skipped.unframed},
                       {"no UI frame", not_ui_},
                       {"malformed addresses", malformed_}};
  // The sum goes into a copy, so asking twice does not count twice: 2 frames of another port, 1
  // broken escape and 3 non-UI frames add 6.
  for (const auto& [reason, count] : status.skipped_by) status.skipped += count;
  return status;
}

}  // namespace velmod_runtime
