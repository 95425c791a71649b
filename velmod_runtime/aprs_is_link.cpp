#include "velmod_runtime/aprs_is_link.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "aprs/tnc2.h"
#include "base/retry.h"
#include "base/tcp_stream.h"

namespace velmod_runtime {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(10);
// How often a connection under way is looked at.
constexpr auto kConnectCheck = std::chrono::milliseconds(50);
constexpr auto kSendTimeout = std::chrono::seconds(5);

std::string Where(const AprsIsSetting& setting) {
  const bool v6 = setting.host.find(':') != std::string::npos;
  return (v6 ? "[" + setting.host + "]" : setting.host) + ":" + setting.port;
}

}  // namespace

void AprsIsLink::ConnectWhenDue(SteadyTime now) {
  if (fd_.valid()) return;
  if (connecting_) {
    // The connection is made without stopping the loop: the radio goes on
    // while a server is slow to answer or not there.
    auto done = connecting_->Poll();
    if (!done && now < connect_deadline_) return;
    connecting_.reset();
    if (!done) return Failed("cannot connect to " + Where(setting_) + ": no answer in time", now);
    if (!*done) return Failed(done->error().message(), now);
    LogIn(std::move(**done), now);
    return;
  }
  if (now < next_attempt_) return;
  auto started = base::TcpConnect::Start(setting_.host, setting_.port);
  if (!started) return Failed(started.error().message(), now);
  connecting_ = std::move(*started);
  connect_deadline_ = now + kConnectTimeout;
  ConnectWhenDue(now);  // on the same host it is often made at once
}

void AprsIsLink::LogIn(base::UniqueFd fd, SteadyTime now) {
  // The login goes at once; the server answers it after its banner. The
  // passcode is in this line only: it is never logged.
  const std::string login = aprs::AprsIsLoginLine(call_, setting_.passcode, "velmod", version_, setting_.filter);
  if (auto sent = base::SendAll(fd.get(), login + "\r\n", kSendTimeout); !sent) {
    return Failed(sent.error().message(), now);
  }
  fd_ = std::move(fd);
  reader_ = aprs::AprsIsLineReader();
  verified_.reset();
  last_line_ = now;
  status_.up = true;
  status_.since = std::chrono::system_clock::now();
  status_.problem = "waiting for the server's answer to the login";
  status_.server.clear();
  status_.login.clear();
  report_(std::string(had_link_ ? "APRS-IS link restored" : "connected") + " to APRS-IS at " + Where(setting_) +
          ", logging in as " + call_);
  had_link_ = true;
}

void AprsIsLink::Failed(const std::string& why, SteadyTime now) {
  const auto wait = backoff_.NextWait();
  status_.problem = "APRS-IS not reachable (" + why + ")";
  report_("APRS-IS server " + Where(setting_) + " not reachable (" + why + "); trying again in " +
          std::to_string(wait.count()) + " s");
  next_attempt_ = now + wait;
}

std::chrono::milliseconds AprsIsLink::TimeUntilDue(SteadyTime now) const {
  if (connecting_) return kConnectCheck;
  if (fd_.valid() || now >= next_attempt_) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(next_attempt_ - now);
}

void AprsIsLink::Lost(const std::string& why, SteadyTime now) {
  fd_.reset();
  verified_.reset();
  status_.up = false;
  status_.since = std::chrono::system_clock::now();
  status_.problem = "link lost (" + why + ")";
  const auto wait = backoff_.NextWait();
  report_("APRS-IS link lost (" + why + "); reconnecting in " + std::to_string(wait.count()) + " s");
  next_attempt_ = now + wait;
}

void AprsIsLink::OnLine(std::string_view line, const OnPacket& on_packet) {
  ++status_.frames_in;
  if (line.front() == '#') {
    const auto response = aprs::ParseAprsIsLoginResponse(line);
    if (!response) return;  // the banner, a keepalive, another comment
    verified_ = response->verified;
    status_.server = response->server;
    status_.login = response->verified ? "verified" : "unverified";
    backoff_.Reset();  // a whole login: the next loss starts the waits over
    if (response->verified) {
      status_.problem.clear();
      report_("APRS-IS login as " + call_ + " verified by " + response->server + "; listening for messages to " +
              call_);
    } else {
      status_.problem = "login unverified: nothing is sent to APRS-IS";
      if (!said_unverified_) {
        report_("APRS-IS server " + response->server + " did not verify the login as " + call_ +
                ": nothing is sent to APRS-IS (questions from it are not taken); set VELMOD_APRSIS_PASSCODE to the "
                "passcode of " + call_ + " and restart velmod");
        said_unverified_ = true;
      }
    }
    return;
  }
  const auto packet = aprs::ParseTnc2(line);
  if (!packet) {
    ++status_.skipped;
    return;
  }
  on_packet(packet->source, packet->info);
}

void AprsIsLink::Receive(const OnPacket& on_packet, SteadyTime now) {
  if (!fd_.valid()) return;
  char chunk[8192];
  for (;;) {
    const ssize_t n = base::RetryOnInterrupt([&] { return ::recv(fd_.get(), chunk, sizeof chunk, MSG_DONTWAIT); });
    if (n > 0) {
      last_line_ = now;
      const auto overlong = reader_.overlong_lines();
      reader_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)),
                   [&](std::string_view line) { OnLine(line, on_packet); });
      status_.skipped += reader_.overlong_lines() - overlong;
      if (!fd_.valid()) return;
      continue;
    }
    if (n == 0) return Lost("the server closed the connection", now);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    return Lost(std::strerror(errno), now);
  }
}

void AprsIsLink::OnTick(SteadyTime now) {
  if (fd_.valid() && now - last_line_ >= AprsIsSilence) {
    Lost("no line from the server for " + std::to_string(AprsIsSilence.count()) + " s", now);
  }
}

base::Status AprsIsLink::Send(const std::string& from, const aprs::AddressPath& /*path*/, const std::string& info) {
  if (!fd_.valid()) return base::Error("no link to APRS-IS");
  if (verified_ != true) {
    return base::Error(verified_ ? "the APRS-IS login is unverified" : "the APRS-IS server has not answered the login yet");
  }
  const std::string line = aprs::FormatTnc2({from, AprsIsToCall, {"TCPIP*"}, info});
  if (line.find_first_of("\r\n") != std::string::npos) return base::Error("the packet holds a line end");
  if (line.size() > aprs::AprsIsMaxLine) {
    return base::Error("the line of " + std::to_string(line.size()) + " bytes is longer than APRS-IS takes (" +
                       std::to_string(aprs::AprsIsMaxLine) + ")");
  }
  if (auto sent = base::SendAll(fd_.get(), line + "\r\n", kSendTimeout); !sent) {
    Lost(sent.error().message(), std::chrono::steady_clock::now());
    return sent.error().Within("APRS-IS");
  }
  ++status_.frames_out;
  return base::Ok();
}

void AprsIsLink::SetCallSign(std::string call, SteadyTime now) {
  if (call == call_) return;
  call_ = std::move(call);
  if (fd_.valid()) {
    Lost("the station's call sign changed to " + call_, now);
    next_attempt_ = now;
  }
}

std::string AprsIsLink::WhyNotSending() const {
  if (!fd_.valid()) return "no link to APRS-IS (" + status_.problem + ")";
  if (!verified_) return "the APRS-IS server has not answered the login yet";
  if (!*verified_) return "the APRS-IS login as " + call_ + " is unverified (VELMOD_APRSIS_PASSCODE)";
  return "";
}

}  // namespace velmod_runtime
