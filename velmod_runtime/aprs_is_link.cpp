/*
 * Keeps one connection to an APRS-IS server alive, logs in on it, hands the packets it reads to a
 * hook and sends packets once the login is verified. Dial leads to OnConnected, then each line
 * goes to OnLine; any loss ends in Down, whose retry timer dials again. Two fields hold the state:
 * stream_ is set while connected, and verified_ is empty until the login is answered, then true or
 * false. The login and silence timers end a connection that stalls.
 */
#include "velmod_runtime/aprs_is_link.h"

#include "aprs/call_sign.h"
#include "aprs/tnc2.h"
#include "base/sanitized.h"

namespace velmod_runtime {
namespace {

std::string Where(const AprsIsSetting& setting) {
  // A colon in the host means a bare IPv6 address; the brackets keep its colons apart from the one
  // before the port.
  const bool v6 = setting.host.find(':') != std::string::npos;
  return (v6 ? "[" + setting.host + "]" : setting.host) + ":" + setting.port;
}

std::string Seconds(std::chrono::seconds s) { return std::to_string(s.count()) + " s"; }

}  // namespace

// No connection is made here: Dial starts the first one.
AprsIsLink::AprsIsLink(env::Env& env, AprsIsSetting setting, std::string call, std::string version, LinkHooks hooks)
    : env_(env),
      setting_(std::move(setting)),
      call_(std::move(call)),
      version_(std::move(version)),
      hooks_(std::move(hooks)),
      retry_(env),
      login_(env),
      silence_(env) {
  status_.name = "APRS-IS";
}

void AprsIsLink::Dial() {
  // The name is looked up and the connection made off the loop: the radio
  // goes on while a server or a name server is slow or gone.
  attempt_ = env_.ConnectTcp(setting_.host, setting_.port, AprsIsConnectTime,
                             [this](base::Result<std::unique_ptr<env::Stream>> stream) {
                               OnConnected(std::move(stream));
                             });
}

void AprsIsLink::OnConnected(base::Result<std::unique_ptr<env::Stream>> stream) {
  attempt_.reset();
  if (!stream) {
    // The wait is drawn once and used for both the log line and the timer, so the two agree; a
    // second call to NextWait would count as another failure.
    const auto wait = backoff_.NextWait();
    const std::string& why = stream.error().message();
    return Down("APRS-IS not reachable (" + why + ")",
                "APRS-IS server " + Where(setting_) + " not reachable (" + why + "); trying again in " +
                    Seconds(wait),
                wait);
  }
  // A fresh reader, so that half a line left from the last connection is not joined to the first
  // line of this one.
  reader_ = aprs::AprsIsLineReader();
  verified_.reset();
  stream_ = std::make_unique<env::BufferedStream>(
      std::move(*stream), LinkStreamLimits,
      [this](std::string_view bytes) {
        // The reader's count runs on over the whole connection, so only its growth is added: 3
        // before and 5 after this chunk add 2 to skipped.
        const auto overlong = reader_.overlong_lines();
        reader_.Feed(bytes, [this](std::string_view line) {
          // Handling one line can end the connection, for example when the hook sends and the send
          // fails. The lines left in the same chunk are then passed over.
          if (stream_) OnLine(line);
        });
        status_.skipped += reader_.overlong_lines() - overlong;
      },
      [this](bool peer_closed, const std::string& why) {
        Lost(peer_closed ? "the server closed the connection" : why);
      });
  // The login goes at once; the server answers it after its banner. The
  // passcode is in this line only: it is never logged.
  const std::string login = aprs::AprsIsLoginLine(call_, setting_.passcode, "velmod", version_, setting_.filter);
  if (auto sent = stream_->Send(login + "\r\n"); !sent) return Lost(sent.error().message());
  // Up means connected with the login sent, not yet able to send: that waits for verified_.
  status_.up = true;
  status_.since = env_.WallNow();
  status_.problem = "waiting for the server's answer to the login";
  status_.server.clear();
  status_.login.clear();
  hooks_.report(std::string(had_link_ ? "APRS-IS link restored" : "connected") + " to APRS-IS at " +
                Where(setting_) + ", logging in as " + call_);
  had_link_ = true;
  // The login has its own timer because a server may keep sending lines, which restarts the
  // silence timer, without ever answering the login.
  login_.Start(AprsIsLoginTime, [this] { Lost("no answer to the login within " + Seconds(AprsIsLoginTime)); });
  silence_.Start(AprsIsSilence, [this] { Lost("no line from the server for " + Seconds(AprsIsSilence)); });
}

// Takes one complete line, which must not be empty since its first character is read. Comment
// lines count in frames_in as well, and a line that is no packet counts in both frames_in and
// skipped.
void AprsIsLink::OnLine(std::string_view line) {
  ++status_.frames_in;
  // Silence is measured in complete lines: a server that dribbles bytes
  // without ever ending a line is as dead as one that sends nothing.
  silence_.Start(AprsIsSilence, [this] { Lost("no line from the server for " + Seconds(AprsIsSilence)); });
  if (line.front() == '#') {
    if (const auto response = aprs::ParseAprsIsLoginResponse(line)) OnLoginResponse(*response);
    return;  // the banner, a keepalive, another comment
  }
  const auto packet = aprs::ParseTnc2(line);
  if (!packet) {
    ++status_.skipped;
    return;
  }
  // Packets are handed on whatever the state of the login; only sending depends on it.
  hooks_.on_packet(packet->source, packet->info);
}

void AprsIsLink::OnLoginResponse(const aprs::AprsIsLoginResponse& response) {
  // Only an answer about our own login counts: one naming another call
  // verifies nothing we sent.
  if (aprs::CallSign::Parse(response.call) != aprs::CallSign::Parse(call_)) {
    ++status_.skipped;
    if (!said_other_call_) {
      // The name comes from the server, so it is cut to 20 characters and sanitized before it
      // reaches the log. The login timer keeps running, so the link is still lost if no answer to
      // our own call follows.
      hooks_.report("APRS-IS server answered a login as \"" + base::Sanitized(response.call.substr(0, 20)) + "\", not as " + call_ +
                    ": not taken as the answer to velmod's login");
      said_other_call_ = true;
    }
    return;
  }
  if (verified_) return;  // answered already
  login_.Stop();
  verified_ = response.verified;
  status_.server = response.server;
  status_.login = response.verified ? "verified" : "unverified";
  backoff_.Reset();  // a whole login: the next loss starts the waits over
  if (response.verified) {
    status_.problem.clear();
    hooks_.report("APRS-IS login as " + call_ + " verified by " + response.server + "; listening for messages to " +
                  call_);
    return;
  }
  // An unverified login keeps the connection: packets are still read, while CanSend refuses to
  // send. The flag below keeps the advice from being logged again after every reconnect.
  status_.problem = "login unverified: nothing is sent to APRS-IS";
  if (!said_unverified_) {
    hooks_.report("APRS-IS server " + response.server + " did not verify the login as " + call_ +
                  ": nothing is sent to APRS-IS (questions from it are not taken); set VELMOD_APRSIS_PASSCODE to "
                  "the passcode of " + call_ + " and restart velmod");
    said_unverified_ = true;
  }
}

// The shared end of a failed dial, a lost link and a changed call sign; the caller has already
// dropped stream_. Both timers must stop here, or one could fire with no link and call Lost,
// drawing another wait and moving the retry. The first text stays in the status, the second goes
// to the log.
void AprsIsLink::Down(const std::string& problem, const std::string& line, std::chrono::seconds wait) {
  verified_.reset();
  login_.Stop();
  silence_.Stop();
  status_.up = false;
  status_.since = env_.WallNow();
  status_.problem = problem;
  hooks_.report(line);
  retry_.Start(wait, [this] { Dial(); });
}

void AprsIsLink::Lost(const std::string& why) {
  stream_.reset();
  const auto wait = backoff_.NextWait();
  Down("link lost (" + why + ")", "APRS-IS link lost (" + why + "); reconnecting in " + Seconds(wait), wait);
}

// More than a question: finding that the server has closed runs Lost, so after a false answer
// stream_ may be gone and a retry under way.
bool AprsIsLink::CanSend() {
  if (!stream_ || verified_ != true) return false;
  // A server that closed its side would lose what is written to it.
  if (stream_->PeerClosed()) {
    Lost("the server closed the connection");
    return false;
  }
  return true;
}

base::Status AprsIsLink::Send(const std::string& from, const aprs::AddressPath& /*path*/, const std::string& info) {
  // The reason is asked for after CanSend, so a closure found just now is told as "no link to
  // APRS-IS (link lost (the server closed the connection))".
  if (!stream_ || !CanSend()) return base::Error(WhyNotSending());
  if (verified_ != true) {
    return base::Error(verified_ ? "the APRS-IS login is unverified"
                                 : "the APRS-IS server has not answered the login yet");
  }
  // The path given is not used: every packet goes out with "TCPIP*", as in
  // "N0CALL>TOCALL,TCPIP*:text".
  const std::string line = aprs::FormatTnc2({from, AprsIsToCall, {"TCPIP*"}, info});
  // A line end inside the packet would make the server read it as two lines, the second with
  // whatever content followed.
  if (line.find_first_of("\r\n") != std::string::npos) return base::Error("the packet holds a line end");
  if (line.size() > aprs::AprsIsMaxLine) {
    return base::Error("the line of " + std::to_string(line.size()) + " bytes is longer than APRS-IS takes (" +
                       std::to_string(aprs::AprsIsMaxLine) + ")");
  }
  // A failed write ends the whole link, not just this packet, and the caller still gets the error.
  if (auto sent = stream_->Send(line + "\r\n"); !sent) {
    Lost(sent.error().message());
    return sent.error().Within("APRS-IS");
  }
  ++status_.frames_out;
  return base::Ok();
}

// The server knows the link by the call it logged in with, so a new call needs a new login.
// Without a stream it is enough to store it, as the next login uses it. With one, the link is
// dropped and dialled again after 0 s, without drawing a wait from backoff_.
void AprsIsLink::StationCallChanged(const std::string& call) {
  if (call == call_) return;
  call_ = call;
  if (!stream_) return;
  stream_.reset();
  Down("link lost (the station's call sign changed to " + call_ + ")",
       "APRS-IS link lost (the station's call sign changed to " + call_ + "); reconnecting", std::chrono::seconds(0));
}

// Empty means a packet may be sent. The order matters: verified_ is checked for an answer before
// its value is read.
std::string AprsIsLink::WhyNotSending() const {
  if (!stream_) return "no link to APRS-IS (" + status_.problem + ")";
  if (!verified_) return "the APRS-IS server has not answered the login yet";
  if (!*verified_) return "the APRS-IS login as " + call_ + " is unverified (VELMOD_APRSIS_PASSCODE)";
  return "";
}

}  // namespace velmod_runtime
