/*
 * Checks, without starting the station, whether it could start, and prints a line for each
 * finding. RunStationCheck picks the target, takes on its user and folder, then checks its
 * settings and lastly the station with the options those gave. The order matters: user and folder
 * belong to the whole process, and the later checks have to see files as the service would.
 * Findings gather in one list, and a single line that is not ok decides the exit status.
 */
#include "velmod/check/check_run.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "base/counted.h"
#include "os/run_as.h"
#include "velmod/core/exit_status.h"
#include "velmod/settings/setting_names.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace velmod_runtime {
namespace {

// Parses the given map instead of the process's own environment, so a set of settings can be tried
// with one taken out. The pointers handed over point into the map, which outlives the call.
base::Result<VelmodOptions> ParseWith(const std::map<std::string, std::string>& settings) {
  return ParseVelmodSettings([&](const char* name) -> const char* {
    const auto found = settings.find(name);
    return found == settings.end() ? nullptr : found->second.c_str();
  });
}

std::string OriginOf(const CheckTarget& target, const std::string& name) {
  const auto found = target.origin.find(name);
  return found == target.origin.end() ? "the environment" : found->second;
}

// Enters the target's folder as its user; false (with the line that says
// why) when the check cannot go on.
bool Enter(const CheckTarget& target, std::vector<CheckLine>& lines) {
  const std::string me = os::CurrentUserName();
  if (target.service && !target.user.empty() && target.user != me) {
    if (::geteuid() == 0) {
      if (const auto became = os::BecomeUser(target.user, target.group); !became) {
        lines.push_back({false, became.error().message()});
        return false;
      }
    } else {
      // Only root can change user, so the check goes on as the caller. The line still counts as a
      // problem, because the result may differ for the service's user.
      lines.push_back({false, "the service runs as " + target.user + ", and only root can check as that user: sudo "
                              "velmod --check; checked as " + me + " instead"});
    }
  }
  // Comes after the change of user: root could enter a folder that is closed to the service.
  if (!target.folder.empty() && ::chdir(target.folder.c_str()) != 0) {
    lines.push_back({false, "the station folder " + target.folder + " cannot be entered as " + os::CurrentUserName() +
                                ": " + std::strerror(errno) + ": the service does not start"});
    return false;
  }
  return true;
}

// For a problem that names settings (a link's): where each was set, when
// that is a file.
std::string WhereSet(const CheckTarget& target, const std::string& text) {
  std::string where;
  for (const auto& [name, origin] : target.origin) {
    const auto at = text.find(name);
    // The name must not run on into a longer one: VELMOD_LOG would be found in a text about
    // VELMOD_LOG_DAYS, but the "_" after it rules it out.
    const bool whole = at != std::string::npos && (at + name.size() == text.size() ||
                                                   !(std::isalnum(static_cast<unsigned char>(text[at + name.size()])) ||
                                                     text[at + name.size()] == '_'));
    if (whole && origin != "the environment") where += "; " + name + " is set in " + origin;
  }
  return where;
}

}  // namespace

CheckedSettings CheckSettings(const CheckTarget& target) {
  CheckedSettings checked;
  std::vector<std::string> names;
  for (const auto& [name, value] : target.environment) names.push_back(name);
  const auto notes = UnknownSettingNotes(names);
  // Walks both lists in step: i moves on at each name, n only when a note was matched. The blank
  // after the name keeps it from matching a note about a longer name that begins the same.
  for (std::size_t i = 0, n = 0; i < names.size() && n < notes.size(); ++i) {
    // The notes come in the names' order, one for each misspelt name.
    if (!notes[n].starts_with(names[i] + " ")) continue;
    checked.lines.push_back({false, OriginOf(target, names[i]) + ": " + notes[n++]});
  }
  auto settings = target.environment;
  std::size_t wrong = 0;
  // Each round reports one problem, takes the setting behind it out and parses again, so several
  // wrong settings are all named in one run. With A and B wrong and the message about A, leaving
  // out B changes nothing, while leaving out A brings B's message or none: A is the culprit.
  for (auto options = ParseWith(settings); !options;) {
    // The setting the message is about: the one without which it is gone.
    const std::string message = options.error().message();
    std::string culprit;
    for (const auto& [name, value] : settings) {
      auto without = settings;
      without.erase(name);
      const auto again = ParseWith(without);
      if (again || again.error().message() != message) {
        culprit = name;
        break;
      }
    }
    ++wrong;
    if (culprit.empty()) {
      checked.lines.push_back({false, message + "; velmod --help lists every setting and its values"});
      // No single setting is behind the message, so all are dropped and the rest of the check runs
      // on the defaults.
      settings.clear();
    } else {
      checked.lines.push_back({false, OriginOf(target, culprit) + ": " + message});
      settings.erase(culprit);
    }
    options = ParseWith(settings);
    // The options come from the settings that were left, so the station can still be checked after
    // a wrong one.
    if (options) checked.options = *options;
  }
  if (wrong == 0) {
    checked.options = *ParseWith(settings);
    const auto ours = std::count_if(names.begin(), names.end(), [](const std::string& name) {
      return name.starts_with("VELMOD_") || name.starts_with("VELMO_") || name.starts_with("AGWPE_");
    });
    checked.lines.push_back({true, "the settings are valid (" + base::Counted(static_cast<std::uint64_t>(ours), "setting") +
                                       " of velmod's set)"});
  }
  return checked;
}

int RunStationCheck(const std::optional<std::string>& unit, const std::string& version, std::FILE* out) {
  std::vector<std::string> caller;
  for (char** entry = environ; *entry; ++entry) caller.emplace_back(*entry);
  char here[4096];
  // Read before Enter changes the folder. If it cannot be read, "." still means the same place.
  const std::string folder_here = ::getcwd(here, sizeof here) ? here : ".";
  const CheckTarget target = ChooseCheckTarget(unit, folder_here, caller);
  std::vector<CheckLine> lines = target.lines;
  // Without a service the first line tells whether a target was found, so the list must not be
  // empty then. If none was, only the lines so far are printed.
  const bool found = target.service || target.lines.front().ok;
  if (found && Enter(target, lines)) {
    const auto settings = CheckSettings(target);
    lines.insert(lines.end(), settings.lines.begin(), settings.lines.end());
    const station_folder::StationFolder folder{target.folder.empty() ? "." : target.folder};
    for (auto line : CheckStation(settings.options, folder, version)) {
      if (!line.ok) line.text += WhereSet(target, line.text);
      lines.push_back(std::move(line));
    }
  }
  int problems = 0;
  for (const auto& line : lines) {
    problems += !line.ok;
    std::fprintf(out, "%s %s\n", line.ok ? "ok:     " : "PROBLEM:", line.text.c_str());
  }
  if (problems == 0) {
    std::fprintf(out, "velmod --check: the station can start\n");
  } else {
    std::fprintf(out, "velmod --check: %s to mend before the station starts\n", base::Counted(problems, "problem").c_str());
  }
  return problems == 0 ? velmod::ExitStopped : velmod::ExitFileProblem;
}

}  // namespace velmod_runtime
