#include "velmod/links/aprs_is_protocol.h"

#include <optional>

#include "aprs/aprs_is_lines.h"
#include "aprs/call_sign.h"
#include "aprs/tnc2.h"
#include "base/said_once.h"
#include "base/sanitized.h"
#include "velmod/core/time_text.h"

namespace velmod_runtime {
namespace {

class AprsIsProtocol : public LinkProtocol {
 public:
  AprsIsProtocol(env::Env& env, AprsIsSetting setting, const station_folder::StationIdentity& station,
                 std::string version)
      : setting_(std::move(setting)), station_(station), version_(std::move(version)), login_(env) {}

  void Opened(Link& link) override {
    reader_ = aprs::AprsIsLineReader();
    verified_.reset();
    server_.clear();
    call_ = station_.call_sign.text();
    // The login goes at once; the server answers it after its banner. The
    // passcode is in this line only: it is never logged.
    const std::string login = aprs::AprsIsLoginLine(call_, setting_.passcode, "velmod", version_, setting_.filter);
    if (!link.Write(login + "\r\n")) return;
    connected_ = true;
    link.Report(std::string(link.restored() ? "APRS-IS link restored" : "connected") + " to APRS-IS at " +
                link.place().Where() + ", logging in as " + call_);
    login_.Start(AprsIsLoginTime, [&link] { link.Lost("no answer to the login within " + velmod::SecondsText(AprsIsLoginTime)); });
  }

  void Feed(std::string_view bytes, Link& link) override {
    const auto overlong = reader_.overlong_lines();
    reader_.Feed(bytes, [&](std::string_view line) { OnLine(line, link); });
    for (auto n = reader_.overlong_lines() - overlong; n > 0; --n) link.Skipped();
  }

  void Closed() override {
    login_.Stop();
    verified_.reset();
    connected_ = false;
  }

  std::string NotReady() const override {
    if (!verified_) return "the APRS-IS server has not answered the login yet";
    if (!*verified_) return "the APRS-IS login as " + call_ + " is unverified (VELMOD_APRSIS_PASSCODE)";
    return "";
  }

  base::Result<std::string> Encode(const aprs::Packet& packet, int /*port*/) const override {
    const std::string line = aprs::FormatTnc2({packet.source, AprsIsToCall, {"TCPIP*"}, packet.info});
    if (line.find_first_of("\r\n") != std::string::npos) return base::Error("the packet holds a line end");
    if (line.size() > aprs::AprsIsMaxLine) {
      return base::Error("the line of " + std::to_string(line.size()) + " bytes is longer than APRS-IS takes (" +
                         std::to_string(aprs::AprsIsMaxLine) + ")");
    }
    return line + "\r\n";
  }

  void AddStatus(LinkStatus& status) const override {
    status.server = server_;
    status.login = !verified_ ? "" : *verified_ ? "verified" : "unverified";
    if (!connected_) return;
    if (!verified_) status.problem = "waiting for the server's answer to the login";
    if (verified_ == false) status.problem = "login unverified: nothing is sent to APRS-IS";
  }

  void StationChanged(Link& link) override {
    // The next login uses the new call: the link is made again at once.
    if (station_.call_sign.text() == call_ || !connected_) return;
    link.Lost("the station's call sign changed to " + station_.call_sign.text(), std::chrono::seconds(0));
  }

 private:
  void OnLine(std::string_view line, Link& link) {
    // Silence is measured in complete lines: a server that dribbles bytes
    // without ever ending a line is as dead as one that sends nothing.
    link.Received();
    if (line.front() == '#') {
      if (const auto response = aprs::ParseAprsIsLoginResponse(line)) OnLoginResponse(*response, link);
      return;  // the banner, a keepalive, another comment
    }
    const auto packet = aprs::ParseTnc2(line);
    if (!packet) return link.Skipped();
    link.Heard(*packet);
  }

  void OnLoginResponse(const aprs::AprsIsLoginResponse& response, Link& link) {
    // Only an answer about our own login counts: one naming another call
    // verifies nothing we sent.
    if (aprs::CallSign::Parse(response.call) != aprs::CallSign::Parse(call_)) {
      link.Skipped();
      if (other_call_.Begins()) {
        link.Report("APRS-IS server answered a login as \"" + base::Sanitized(response.call.substr(0, 20)) +
                    "\", not as " + call_ + ": not taken as the answer to velmod's login");
      }
      return;
    }
    if (verified_) return;  // answered already
    login_.Stop();
    verified_ = response.verified;
    server_ = response.server;
    if (response.verified) {
      // Ready: acks and answers may go out.
      link.Ready("APRS-IS login as " + call_ + " verified by " + response.server + "; listening for messages to " +
                 call_);
      return;
    }
    if (unverified_.Begins()) {
      link.Report("APRS-IS server " + response.server + " did not verify the login as " + call_ +
                  ": nothing is sent to APRS-IS (questions from it are not taken); set VELMOD_APRSIS_PASSCODE to "
                  "the passcode of " + call_ + " and restart velmod");
    }
  }

  AprsIsSetting setting_;
  const station_folder::StationIdentity& station_;
  std::string version_;
  std::string call_;  // the call of the login under way
  aprs::AprsIsLineReader reader_;
  std::optional<bool> verified_;  // nullopt until the server answered the login
  bool connected_ = false;        // the stream stands (the login sent)
  std::string server_;
  base::SaidOnce unverified_, other_call_;  // said once for velmod's run
  env::Timer login_;
};

}  // namespace

std::unique_ptr<Link> MakeAprsIsLink(env::Env& env, const AprsIsSetting& setting,
                                     const station_folder::StationIdentity& station, std::string version,
                                     LinkListener& listener) {
  LinkSetup setup;
  setup.id = velmod::AprsIsLink;
  setup.name = "APRS-IS";
  setup.place.host = setting.host;
  setup.place.port = setting.port;
  // The name is looked up and the connection made off the loop: the radio
  // goes on while a server or a name server is slow or gone.
  setup.connect_time = AprsIsConnectTime;
  setup.closed = "the server closed the connection";
  setup.quiet_limit = AprsIsSilence;
  setup.quiet = "no line from the server";
  auto protocol = std::make_unique<AprsIsProtocol>(env, setting, station, std::move(version));
  return std::make_unique<Link>(env, std::move(setup), std::move(protocol), listener);
}

}  // namespace velmod_runtime
