/*
 * Checks one station folder with the same readers that supply its identity, callbook and lists,
 * and returns a line for each finding. CheckStation goes from the identity to the callbook, the
 * two list files, what velmod must write and at last the links; a failed step adds its line and
 * the next one still runs. Access is tested as the user the process has at that moment, so a
 * change to the service's user has to come before the call.
 */
#include "velmod/check/station_check.h"


#include <array>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <chrono>
#include <regex>

#include "base/counted.h"
#include "base/sanitized.h"
#include "velmod/links/link_definitions.h"
#include "velmod/links/link_reach.h"
#include "os/posix_env.h"
#include "os/file_lock.h"
#include "os/run_as.h"
#include "station_folder/privacy_list.h"
#include "station_folder/station_identity.h"
#include "station_folder/text_file.h"
#include "velmod/questions/sender_patterns.h"
#include "velmod/page/callbook_watch.h"
#include "velmod/settings/setting_names.h"

namespace velmod_runtime {
namespace {

// A list file of the operator's that may be missing, read whole as velmod
// reads it: one it cannot read, or one larger than any, keeps the service
// from taking questions; its lines that are no entry are problems.
template <typename Parse>
void CheckList(std::vector<CheckLine>& lines, env::FileSystem& files, const std::string& path, std::size_t max_bytes,
               const std::string& what, Parse&& parse) {
  // An error, an absent file and a text are three cases: the first is a problem, the second is
  // fine because the list is optional, and the third is parsed.
  const auto text = files.Read(path, max_bytes);
  if (!text) {
    return lines.push_back({false, text.error().message() + ": the service would take no question"});
  }
  if (!*text) return lines.push_back({true, path + ": none (" + what + ")"});
  std::vector<station_folder::ListProblem> problems;
  // parse returns the number of entries and fills problems on the side, so a list with one bad
  // line gives a failed line for it and still the line with the count.
  const std::size_t entries = parse(**text, &problems);
  for (const auto& problem : problems) {
    lines.push_back({false, base::Sanitized(station_folder::ListProblemText(path, problem))});
  }
  lines.push_back({true, path + " holds " + base::Counted(entries, "entry", "entries")});
}

// What the service cannot start or answer without: the station folder's
// lock, the files it keeps (each in one step, through a new file beside
// it: the folder must take new files), and the files it appends to.
void CheckWhatVelmodWrites(std::vector<CheckLine>& lines, env::FileSystem& files,
                           const station_folder::StationFolder& folder) {
  const std::string user = os::CurrentUserName();
  os::FileLock::Busy busy;
  // Take has three outcomes: an error, an empty result when another process holds the lock, with
  // busy then naming it, or the lock itself. A held lock is reported as ok, since the check may
  // run beside a working service. The lock lives only as long as this if chain, so the check does
  // not keep it during the later steps.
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
  // The error branch keeps a failed open from being dereferenced; begun then carries whichever
  // step failed, the open or the append. Nothing here commits the replacement, and that must stay
  // so, or this test line would take the place of the kept answers.
  base::Status begun = written ? (*written)->Append("; velmod --check\n") : base::Status(written.error());
  if (!begun) {
    lines.push_back({false, begun.error().message() + ": no question could be taken as " + user});
  } else {
    lines.push_back({true, folder.root + "/rcommand: velmod can write its files there as " + user});
  }
  for (const auto& path : {folder.log(), folder.velmod_questions(), folder.velmod_answers(), folder.velmod_numbers()}) {
    // A file that does not exist yet passes, as the step above has already tried making a new one.
    // access() goes by the real user and group ids, not the effective ones, so a change of user
    // must have set those for the answer to hold.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
      lines.push_back({false, path + ": cannot be written by " + user + " (" + std::strerror(errno) + ")"});
    }
  }
}

// CallbookWatch requires a sink for its events; the check reads the returned view instead, so they
// are dropped.
class Notes : public velmod::EventSink {
 public:
  void Record(const velmod::QuestionEvent&) override {}
};

}  // namespace

std::string DestinationNote(const std::string& settings_path, const aprs::AddressPath& path) {
  // The whole destination must match, in either case: "wide2-2" matches as WIDE, the digit 2 and
  // "-2", while "APRS" and "WIDE12-1" (two digits before the dash) do not. Being static, the
  // expression is compiled once.
  static const std::regex alias("(WIDE|TRACE|RELAY|RFONLY|NOGATE|TCPIP)[0-9]?(-[0-9]+)?", std::regex::icase);
  if (!std::regex_match(path.destination, alias)) return "";
  return settings_path + ": line 2 (the path) begins with \"" + path.destination +
         "\", which is taken as the destination, not a digipeater: write \"APRS," + path.destination + "\"";
}

std::vector<CheckLine> CheckStation(const VelmodOptions& options, const station_folder::StationFolder& folder,
                                    const std::string& version) {
  std::vector<CheckLine> lines;
  // identity may hold an error from here on; it must be tested again before each use, as the link
  // loop does.
  const auto identity = station_folder::ReadStationIdentity(folder);
  if (!identity) {
    lines.push_back({false, identity.error().message()});
  } else {
    lines.push_back({true, station_folder::ShownPath(folder.settings()) + ": the station " +
                               identity->call_sign.text() + ", path " + identity->path_text()});
    // Comes in addition to the ok line above: the settings can be read and the path still begin
    // with an alias.
    if (const auto note = DestinationNote(station_folder::ShownPath(folder.settings()), identity->path); !note.empty()) {
      lines.push_back({false, note});
    }
  }

  os::PosixEnv env(-1);
  Notes notes;
  CallbookWatch callbook(env, folder.stations(), notes);
  const auto view = callbook.Check();
  // The problem is looked at first, so that a callbook that cannot be read is not reported as
  // absent or empty.
  if (!view.problem.empty()) {
    lines.push_back({false, view.problem});
  } else if (!view.exists || view.entries == 0) {
    lines.push_back({false, folder.stations() + ": no callbook, or an empty one: every question would be answered "
                                                "\"Not in the list.\" (ordwin -o " + folder.stations() + " LIST)"});
  } else {
    lines.push_back({true, folder.stations() + " holds " + base::Counted(view.entries, "station") +
                               ", readable by " + os::CurrentUserName()});
  }
  // The limit and the parser both come from PrivacyList, so a change to its rules reaches the
  // check as well; the blocked list below does the same with SenderPatterns.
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
    // Without a readable identity the call sign passed is empty, and the links are still tried. A
    // link for which ReachLink returns nothing gets no line.
    if (auto line = ReachLink(env, definition, identity ? identity->call_sign.text() : std::string(), version)) {
      lines.push_back(std::move(*line));
    }
  }
  return lines;
}

}  // namespace velmod_runtime
