/*
 * Tries one link with blocking calls of its own, with no Link object and no retry, and puts the
 * outcome into a CheckLine. ReachLink picks the check by the type of setting the definition holds.
 * The TCP checks share one path: connect, send the protocol's opening bytes, then gather the
 * answer with ReadFor until there is enough to judge or the time is up. A failed connection ends
 * its check at once with a line that names the place.
 */
#include "velmod/links/link_reach.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>

#include "aprs/aprs_is_lines.h"
#include "base/tcp_stream.h"
#include "engine/agw_frame.h"
#include "os/serial_port.h"

namespace velmod_runtime {
namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTime = 3s;
// This and kLoginAnswerTime are printed with count() and a fixed " s" in the messages below, so
// they must stay in whole seconds: held as 3000ms, the text would read "3000 s".
constexpr auto kEngineAnswerTime = 3s;
constexpr auto kAgwAnswerTime = 1500ms;  // Dire Wolf answers at once
constexpr auto kLoginAnswerTime = 10s;

// What arrives on fd within `wait` by the Env's clock, until `enough` says
// so; empty on silence.
template <typename Enough>
std::string ReadFor(const env::Env& clock, int fd, std::chrono::milliseconds wait, Enough&& enough) {
  std::string got;
  // The end is fixed once, so a peer that sends in small pieces cannot stretch the wait: with 3 s
  // allowed and bytes after 1 s, the next poll gets the 2 s left.
  const auto end = clock.Now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock.Now());
    // The cast drops fractions, so less than a millisecond left counts as time up.
    if (left.count() <= 0) return got;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
    std::array<char, 4096> buffer;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A peer that closed (0) or a failed read (-1) ends the wait early with what came before it,
    // so callers must check the length themselves.
    if (n <= 0) return got;
    got.append(buffer.data(), static_cast<std::size_t>(n));
    if (enough(got)) return got;
  }
}

CheckLine CheckEngine(const env::Env& clock, const engine::EngineAddress& engine) {
  const std::string where = engine.host + ":" + engine.port;
  auto fd = base::ConnectTcp(engine.host, engine.port, kConnectTime);
  if (!fd) {
    return {false, "the packet engine: nothing listens at " + where + " (" + fd.error().message() +
                       "). Is Dire Wolf running? Its AGWPORT is AGWPE_PORT here (8000 by default)"};
  }
  if (auto put = base::SendAll(fd->get(), engine::VersionRequestFrame(), kConnectTime); !put) {
    return {false, "the packet engine at " + where + ": " + put.error().message()};
  }
  const std::string answer =
      ReadFor(clock, fd->get(), kEngineAnswerTime, [](const std::string& got) { return got.size() >= engine::HeaderSize; });
  // The length is tested first, so that the byte at index 4 is read only from a whole header.
  // Silence, an early close and a different answer all end in this one message.
  if (answer.size() < engine::HeaderSize || answer[4] != 'R') {
    return {false, "something listens at " + where + " but does not speak AGW: no answer to the version request in " +
                       std::to_string(kEngineAnswerTime.count()) + " s. Is it a KISS port (Dire Wolf's KISSPORT)? "
                       "Set AGWPE_PORT to the engine's AGW port (Dire Wolf's AGWPORT, 8000 by default), or VELMOD_KISS=" +
                       where + " to speak KISS there"};
  }
  return {true, "the packet engine at " + where + " answers (AGW)"};
}

CheckLine CheckTnc(const env::Env& clock, const KissSetting& tnc) {
  // Spelled as the settings are read: TNC 1 is VELMOD_KISS, TNC 2 is VELMOD_KISS2, so the message
  // names the variable to change.
  const std::string name = tnc.tnc == 1 ? "VELMOD_KISS" : "VELMOD_KISS" + std::to_string(tnc.tnc);
  if (tnc.serial) {
    // A serial TNC is only opened, with nothing sent to it; a pseudo terminal gets 0 in place of
    // the configured rate.
    auto fd = os::OpenSerialPort(tnc.device, tnc.pseudo_terminal ? 0 : tnc.baud);
    if (!fd) return {false, name + ": the TNC at " + tnc.device + " cannot be opened: " + fd.error().message()};
    return {true, name + ": the TNC at " + tnc.device + " opens"};
  }
  const std::string where = tnc.host + ":" + tnc.port;
  auto fd = base::ConnectTcp(tnc.host, tnc.port, kConnectTime);
  if (!fd) return {false, name + ": nothing listens at " + where + " (" + fd.error().message() + ")"};
  // A packet engine's AGW port named by mistake takes the connection too,
  // and the station would hear nothing: asked as AGW asks (no FEND in it,
  // so a KISS TNC drops it), only an AGW port answers.
  if (base::SendAll(fd->get(), engine::VersionRequestFrame(), kConnectTime)) {
    // Either sign settles it: a full header's worth of bytes, or a FEND (0xC0), which marks KISS
    // framing. A TNC that hears nothing meanwhile costs the whole 1.5 s, and that silence counts
    // in its favour.
    const std::string answer = ReadFor(clock, fd->get(), kAgwAnswerTime, [](const std::string& got) {
      return got.size() >= engine::HeaderSize || got.find(static_cast<char>(0xC0)) != std::string::npos;
    });
    // A FEND anywhere outweighs an 'R' at index 4, since a packet heard over KISS may be long
    // enough to pass for a header and carry that byte by chance.
    if (answer.size() >= engine::HeaderSize && answer.find(static_cast<char>(0xC0)) == std::string::npos &&
        answer[4] == 'R') {
      return {false, name + ": " + where + " speaks AGW (it answered an AGW version request), not KISS: it is a "
                         "packet engine's AGW port. Name it in AGWPE_PORT (or VELMOD_ENGINE), or point " + name +
                         " at its KISS port (Dire Wolf's KISSPORT, 8001 by default)"};
    }
  }
  return {true, name + ": the TNC at " + where + " takes the connection (and does not speak AGW)"};
}

CheckLine CheckAprsIs(const env::Env& clock, const AprsIsSetting& setting, const std::string& call,
                      const std::string& version) {
  const std::string where = setting.host + ":" + setting.port;
  auto fd = base::ConnectTcp(setting.host, setting.port, kConnectTime);
  if (!fd) return {false, "APRS-IS: the server " + where + " cannot be reached: " + fd.error().message()};
  const std::string login =
      aprs::AprsIsLoginLine(call, setting.passcode, "velmod", version, setting.filter) + "\r\n";
  if (auto put = base::SendAll(fd->get(), login, kConnectTime); !put) {
    return {false, "APRS-IS at " + where + ": " + put.error().message()};
  }
  std::optional<aprs::AprsIsLoginResponse> response;
  aprs::AprsIsLineReader reader;
  // ReadFor's return value is dropped, as the outcome leaves through `response`. Each call gets
  // everything read so far, not just the new bytes, so the reader starts afresh each time; kept
  // from call to call, it would be fed the first bytes twice. The first line that parses as a
  // login response is the one that counts.
  ReadFor(clock, fd->get(), kLoginAnswerTime, [&](const std::string& got) {
    reader = aprs::AprsIsLineReader();
    reader.Feed(got, [&](std::string_view line) {
      if (!response) response = aprs::ParseAprsIsLoginResponse(line);
    });
    return response.has_value();
  });
  if (!response) {
    return {false, "APRS-IS at " + where + ": no answer to the login within " +
                       std::to_string(kLoginAnswerTime.count()) + " s"};
  }
  if (!response->verified) {
    return {false, "APRS-IS at " + where + ": the login as " + call +
                       " is not verified: VELMOD_APRSIS_PASSCODE is not the passcode of that call"};
  }
  return {true, "APRS-IS at " + where + " verifies the login as " + call};
}

}  // namespace

std::optional<CheckLine> ReachLink(const env::Env& env, const LinkDefinition& definition, const std::string& call,
                                   const std::string& version) {
  if (const auto* engine = std::get_if<engine::EngineAddress>(&definition.setting)) return CheckEngine(env, *engine);
  if (const auto* tnc = std::get_if<KissSetting>(&definition.setting)) return CheckTnc(env, *tnc);
  // An empty call fails this test and falls through to nullopt, which means "not tried" and not
  // "failed".
  if (const auto* aprs_is = std::get_if<AprsIsSetting>(&definition.setting); aprs_is && !call.empty()) {
    return CheckAprsIs(env, *aprs_is, call, version);
  }
  return std::nullopt;
}

}  // namespace velmod_runtime
