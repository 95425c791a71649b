/*
 * Tries out what a station needs in order to run and returns the findings as lines, each marked
 * good or bad and worded for the operator. CheckStation goes through the settings, the callbook,
 * the two list files, the files velmod writes and the declared links, in that order, and a failure
 * in one does not stop the next. Only the APRS-IS login depends on an earlier result, the
 * station's call sign. The checks that talk to a peer over TCP collect its answer through ReadFor,
 * which bounds the wait.
 */
#include "velmod_runtime/station_check.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <chrono>
#include <regex>

#include "aprs/aprs_is_lines.h"
#include "base/counted.h"
#include "base/sanitized.h"
#include "base/tcp_stream.h"
#include "engine/agw_frame.h"
#include "velmod_runtime/link_definitions.h"
#include "os/posix_env.h"
#include "os/file_lock.h"
#include "os/run_as.h"
#include "os/serial_port.h"
#include "station_folder/privacy_list.h"
#include "station_folder/station_identity.h"
#include "station_folder/text_file.h"
#include "velmod/sender_patterns.h"
#include "velmod_runtime/callbook_watch.h"
#include "velmod_runtime/setting_names.h"

namespace velmod_runtime {
namespace {

using namespace std::chrono_literals;

// Bounds each send as well as each connect.
constexpr auto kConnectTime = 3s;
constexpr auto kEngineAnswerTime = 3s;
constexpr auto kAgwAnswerTime = 1500ms;  // Dire Wolf answers at once
constexpr auto kLoginAnswerTime = 10s;

// What arrives on fd within `wait` by the Env's clock, until `enough` says
// so; empty on silence.
template <typename Enough>
std::string ReadFor(const env::Env& clock, int fd, std::chrono::milliseconds wait, Enough&& enough) {
  std::string got;
  const auto end = clock.Now() + wait;
  for (;;) {
    // The time left is worked out anew in each round, so a peer that sends a few bytes at a time
    // cannot stretch the wait beyond its limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock.Now());
    if (left.count() <= 0) return got;
    pollfd p{fd, POLLIN, 0};
    // Silence, a failed poll, a closed connection and a failed read all end the same way, with
    // whatever has come so far. The caller has to judge whether that is a complete answer.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return got;
    std::array<char, 4096> buffer;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) return got;
    got.append(buffer.data(), static_cast<std::size_t>(n));
    // The test is given everything received so far, not just the latest piece, because an answer
    // may arrive split over several reads.
    if (enough(got)) return got;
  }
}

// Passes only a peer that answers the version request as AGW does. A refused connection and a port
// that speaks something else get different advice, since the first points to an engine that is not
// running and the second to a wrong port.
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
  // The length is tested first, so the kind of the frame, at offset 4, is read only from a
  // complete header. A version answer has the same kind as its request, 'R'.
  if (answer.size() < engine::HeaderSize || answer[4] != 'R') {
    return {false, "something listens at " + where + " but does not speak AGW: no answer to the version request in " +
                       std::to_string(kEngineAnswerTime.count()) + " s. Is it a KISS port (Dire Wolf's KISSPORT)? "
                       "Set AGWPE_PORT to the engine's AGW port (Dire Wolf's AGWPORT, 8000 by default), or VELMOD_KISS=" +
                       where + " to speak KISS there"};
  }
  return {true, "the packet engine at " + where + " answers (AGW)"};
}

// A serial TNC passes as soon as its device opens; nothing is sent to it. One on TCP passes unless
// it turns out to speak AGW, since a KISS TNC has no answer to give that would prove it is one.
CheckLine CheckTnc(const env::Env& clock, const KissSetting& tnc) {
  const std::string name = tnc.tnc == 1 ? "VELMOD_KISS" : "VELMOD_KISS" + std::to_string(tnc.tnc);
  if (tnc.serial) {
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
    // Silence is the good outcome here, so a quiet TNC costs the whole of kAgwAnswerTime. A 0xC0
    // byte, the FEND that delimits KISS frames, settles the matter early.
    const std::string answer = ReadFor(clock, fd->get(), kAgwAnswerTime, [](const std::string& got) {
      return got.size() >= engine::HeaderSize || got.find(static_cast<char>(0xC0)) != std::string::npos;
    });
    // A frame the TNC happens to receive during the wait could be as long as an AGW header and
    // have 'R' at offset 4. A FEND anywhere in the answer therefore rules AGW out.
    if (answer.size() >= engine::HeaderSize && answer.find(static_cast<char>(0xC0)) == std::string::npos &&
        answer[4] == 'R') {
      return {false, name + ": " + where + " speaks AGW (it answered an AGW version request), not KISS: it is a "
                         "packet engine's AGW port. Name it in AGWPE_PORT (or VELMOD_ENGINE), or point " + name +
                         " at its KISS port (Dire Wolf's KISSPORT, 8001 by default)"};
    }
  }
  return {true, name + ": the TNC at " + where + " takes the connection (and does not speak AGW)"};
}

// Logs in as the station would and passes only a verified login. An unverified one is reported
// apart from no answer at all, because it points to the passcode and not to the network.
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
  // The outcome is left in response, so what ReadFor returns is not used. The first login response
  // found is kept, and other lines from the server are passed over.
  ReadFor(clock, fd->get(), kLoginAnswerTime, [&](const std::string& got) {
    // A fresh reader each time, because got always starts from the first byte. If "# logresp N0"
    // came first and the rest of the line later, a reader kept from the round before would be fed
    // the beginning twice and see "# logresp N0# logresp N0CALL".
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

// A list file of the operator's that may be missing, read whole as velmod
// reads it: one it cannot read, or one larger than any, keeps the service
// from taking questions; its lines that are no entry are problems.
template <typename Parse>
void CheckList(std::vector<CheckLine>& lines, env::FileSystem& files, const std::string& path, std::size_t max_bytes,
               const std::string& what, Parse&& parse) {
  // Three outcomes are kept apart: a file that cannot be read is a failure, a missing one is fine
  // because the list is optional, and one that was read is handed to parse, which returns the
  // number of entries and fills in the problems.
  const auto text = files.Read(path, max_bytes);
  if (!text) {
    return lines.push_back({false, text.error().message() + ": the service would take no question"});
  }
  if (!*text) return lines.push_back({true, path + ": none (" + what + ")"});
  std::vector<station_folder::ListProblem> problems;
  const std::size_t entries = parse(**text, &problems);
  for (const auto& problem : problems) {
    lines.push_back({false, base::Sanitized(station_folder::ListProblemText(path, problem))});
  }
  // Added even when there were problems: a file with five entries and two bad lines gives two bad
  // findings and then one good one that counts five.
  lines.push_back({true, path + " holds " + base::Counted(entries, "entry", "entries")});
}

// What the service cannot start or answer without: the station folder's
// lock, the files it keeps (each in one step, through a new file beside
// it: the folder must take new files), and the files it appends to.
void CheckWhatVelmodWrites(std::vector<CheckLine>& lines, env::FileSystem& files,
                           const station_folder::StationFolder& folder) {
  const std::string user = os::CurrentUserName();
  os::FileLock::Busy busy;
  // Taking the lock has three results: an error when the lock file cannot be used, an empty value
  // when another process holds it, and the lock itself. Being held counts as good, so the check
  // can be run beside a working velmod. The lock object lives only as long as this if statement.
  if (const auto lock = os::FileLock::Take(folder.velmod_lock(), &busy); !lock) {
    lines.push_back({false, lock.error().message() + ": velmod cannot start as " + user +
                                " (the station folder and its files are the service user's: chown -R " + user + " " +
                                folder.root + ")"});
  } else if (!*lock) {
    lines.push_back({true, folder.velmod_lock() + ": held by the velmod running now (process " +
                               std::to_string(busy.holder) + ")"});
  } else {
    lines.push_back({true, folder.velmod_lock() + ": velmod can lock the station folder as " + user});
  }
  // A new file begun beside the answers kept, and dropped unfinished:
  // nothing velmod keeps is touched.
  auto written = files.OpenReplacement(folder.velmod_answers());
  // Appending is tried as well as opening, since either can fail; begun carries the error of
  // whichever did.
  base::Status begun = written ? (*written)->Append("; velmod --check\n") : base::Status(written.error());
  if (!begun) {
    lines.push_back({false, begun.error().message() + ": no question could be taken as " + user});
  } else {
    lines.push_back({true, folder.root + "/rcommand: velmod can write its files there as " + user});
  }
  for (const auto& path : {folder.log(), folder.velmod_questions(), folder.velmod_answers(), folder.velmod_numbers()}) {
    // A file that does not exist yet is passed over; only one that is there and refuses writing is
    // a problem. access judges by the real user id of the process, not the effective one.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
      lines.push_back({false, path + ": cannot be written by " + user + " (" + std::strerror(errno) + ")"});
    }
  }
}

// CallbookWatch wants a sink for its events. They are dropped here, because CheckStation words its
// own findings from the view that Check returns.
class Notes : public velmod::EventSink {
 public:
  void Record(const velmod::QuestionEvent&) override {}
};

}  // namespace

std::string DestinationNote(const std::string& settings_path, const aprs::AddressPath& path) {
  // The whole destination has to match, in either case: WIDE2-1 does, as WIDE, one digit and -1,
  // while APRS does not. An empty result means there is nothing to remark on.
  static const std::regex alias("(WIDE|TRACE|RELAY|RFONLY|NOGATE|TCPIP)[0-9]?(-[0-9]+)?", std::regex::icase);
  if (!std::regex_match(path.destination, alias)) return "";
  return settings_path + ": line 2 (the path) begins with \"" + path.destination +
         "\", which is taken as the destination, not a digipeater: write \"APRS," + path.destination + "\"";
}

std::vector<CheckLine> CheckStation(const VelmodOptions& options, const station_folder::StationFolder& folder,
                                    const std::string& version) {
  std::vector<CheckLine> lines;
  const auto identity = station_folder::ReadStationIdentity(folder);
  if (!identity) {
    lines.push_back({false, identity.error().message()});
  } else {
    lines.push_back({true, station_folder::ShownPath(folder.settings()) + ": the station " +
                               identity->call_sign.text() + ", path " + identity->path_text()});
    // A bad finding of its own beside the good one above: the settings can be read, but the path
    // in them probably does not mean what the operator intended.
    if (const auto note = DestinationNote(station_folder::ShownPath(folder.settings()), identity->path); !note.empty()) {
      lines.push_back({false, note});
    }
  }

  os::PosixEnv env(-1);
  Notes notes;
  CallbookWatch callbook(env, folder.stations(), notes);
  const auto view = callbook.Check();
  if (!view.problem.empty()) {
    lines.push_back({false, view.problem});
  } else if (!view.exists || view.entries == 0) {
    lines.push_back({false, folder.stations() + ": no callbook, or an empty one: every question would be answered "
                                                "\"Not in the list.\" (ordwin -o " + folder.stations() + " LIST)"});
  } else {
    lines.push_back({true, folder.stations() + " holds " + base::Counted(view.entries, "station") +
                               ", readable by " + os::CurrentUserName()});
  }
  // For both lists the parser supplies the count and the problems; the parsed list itself is
  // dropped again at the end of the lambda.
  CheckList(lines, env.files(), folder.privacy(), station_folder::PrivacyList::MaxBytes, "CALL hide or CALL town",
            [](std::string_view text, std::vector<station_folder::ListProblem>* problems) {
              return station_folder::PrivacyList::Parse(text, problems).size();
            });
  CheckList(lines, env.files(), folder.blocked(), velmod::SenderPatterns::MaxBytes,
            "a pattern of calls (letters, digits, \"-\", \"*\", \"?\")",
            [](std::string_view text, std::vector<station_folder::ListProblem>* problems) {
              return velmod::SenderPatterns::Parse(text, problems).size();
            });

  CheckWhatVelmodWrites(lines, env.files(), folder);

  // Each link the settings declare, reached as a run would reach it.
  for (const auto& definition : DeclaredLinks(options)) {
    if (const auto* engine = std::get_if<engine::EngineAddress>(&definition.setting)) {
      lines.push_back(CheckEngine(env, *engine));
    } else if (const auto* tnc = std::get_if<KissSetting>(&definition.setting)) {
      // Without an identity there is no call to log in with, so this link adds no line; the
      // unreadable identity has already been reported at the top.
      lines.push_back(CheckTnc(env, *tnc));
    } else if (const auto* aprs_is = std::get_if<AprsIsSetting>(&definition.setting); aprs_is && identity) {
      lines.push_back(CheckAprsIs(env, *aprs_is, identity->call_sign.text(), version));
    }
  }
  return lines;
}

}  // namespace velmod_runtime
