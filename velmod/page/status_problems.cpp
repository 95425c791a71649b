/*
 * Describes what is wrong as Problem entries, each with a kind, the thing it is about, the words
 * for it and what to do, and remembers since when each has lasted. The functions at the end build
 * such lists from links, settings and operator lists and leave the start time unset. Problems::Set
 * takes a source's whole current list and fills in those times from the list it replaces;
 * Problems::List joins the sources, the gravest kinds first.
 */
#include "velmod/page/status_problems.h"

#include <algorithm>

#include "station_folder/privacy_list.h"
#include "velmod/questions/sender_patterns.h"
#include "velmod/page/status_board.h"

namespace velmod {

// The position in this list is the rank List sorts by, so moving an entry changes what the
// operator sees first. The spelling must match the kinds set below.
const std::vector<std::string>& ProblemKinds() {
  static const std::vector<std::string> kinds = {
      "settings_invalid",   "callbook_failed",        "list_unreadable",   "link_down",
      "unknown_setting",    "radio_frames_dropped",   "callbook_run_failed",
      "callbook_source_failed", "callbook_run_overdue", "callbook_stale",    "list_line_no_entry"};
  return kinds;
}

// Replaces all that this source reported before, so a problem missing from the new list counts as
// over and starts afresh if it returns. A link reported down at 10:00 and again at 10:05 keeps
// 10:00, even if the words changed.
void Problems::Set(const std::string& source, std::vector<Problem> now, WallTime at) {
  auto& before = by_source_[source];
  for (auto& problem : now) {
    // A start time the caller already knows is kept.
    if (problem.since != WallTime{}) continue;
    const auto same = std::find_if(before.begin(), before.end(), [&](const Problem& old) {
      return old.kind == problem.kind && (old.about.empty() ? old.what : old.about) ==
                                             (problem.about.empty() ? problem.what : problem.about);
    });
    problem.since = same != before.end() ? same->since : at;
  }
  if (now.empty()) {
    // Ends the life of the entry that "before" refers to, so it must not be used after this.
    by_source_.erase(source);
  } else {
    before = std::move(now);
  }
}

std::vector<Problem> Problems::List() const {
  std::vector<Problem> all;
  for (const auto& [source, problems] : by_source_) all.insert(all.end(), problems.begin(), problems.end());
  // In the order of ProblemKinds (what stops the station first), a kind
  // added later after them.
  const auto rank = [](const Problem& p) {
    const auto& kinds = ProblemKinds();
    // A kind not in the list gets the rank after the last, 11; link_down gets 3. The stable sort
    // keeps equal kinds in the order they were collected.
    return std::find(kinds.begin(), kinds.end(), p.kind) - kinds.begin();
  };
  std::stable_sort(all.begin(), all.end(), [&](const Problem& a, const Problem& b) { return rank(a) < rank(b); });
  return all;
}

namespace {

// What to do about a link that is down, by what carries it.
std::string LinkTodo(const LinkView& link) {
  const std::string where = link.where.empty() ? "" : " (" + link.where + ")";
  if (!link.radio) {
    // Depends on the wording of the link's problem, in lower case; if that text changes, the
    // general advice below is given instead.
    if (link.problem.find("unverified") != std::string::npos) {
      return "Set VELMOD_APRSIS_PASSCODE in /etc/velmo/velmod.conf to the passcode of the station's call sign, "
             "then restart velmod.";
    }
    return "Check this computer's network and the server VELMOD_APRSIS names" + where +
           "; velmod tries again by itself.";
  }
  if (link.kind == "KISS serial") {
    return "Check that the TNC" + where + " is plugged in and switched on; velmod opens it again by itself.";
  }
  if (link.kind == "KISS over TCP") {
    return "Check that the TNC or modem" + where + " runs and takes KISS there; velmod tries again by itself.";
  }
  return "Check that Dire Wolf runs (systemctl status direwolf, journalctl -u direwolf) with the AGWPORT velmod "
         "dials" + where + "; velmod tries again by itself.";
}

}  // namespace

std::vector<Problem> LinkProblems(const std::vector<LinkView>& links) {
  std::vector<Problem> problems;
  for (const auto& link : links) {
    // A link still connecting or turned off raises no problem.
    if (link.up || link.Connecting() || link.TurnedOff()) continue;
    problems.push_back({"link_down", link.name, link.name + " is down: " + link.problem, LinkTodo(link)});
  }
  return problems;
}

std::vector<Problem> SettingsProblems(const std::string& why) {
  if (why.empty()) return {};
  return {{"settings_invalid", "rcommand/rcsetup.txt", why,
           "Mend rcommand/rcsetup.txt (line 1 the station's call sign, line 2 the path, line 3 the owner's call "
           "sign); velmod reads it again when it changes, and takes no question meanwhile."}};
}

std::vector<Problem> ListProblems(OperatorList list, const std::string& path, const std::string& unreadable,
                                  const std::vector<std::string>& lines) {
  const bool privacy = list == OperatorList::Privacy;
  std::vector<Problem> problems;
  if (!unreadable.empty()) {
    // Bytes to whole MiB: 1048576 >> 20 is 1, and a part of a MiB is cut off.
    const std::size_t mib = (privacy ? station_folder::PrivacyList::MaxBytes : SenderPatterns::MaxBytes) >> 20;
    problems.push_back({"list_unreadable", path, unreadable + ": no question is taken (nor acknowledged) meanwhile",
                        "Make " + path + " readable by velmod's user (ls -l " + path + "; sudo chmod 644 " + path +
                            ") and smaller than " + std::to_string(mib) + " MiB (one call or pattern a line); "
                            "velmod reads it again within a second and takes questions again."});
  }
  const std::string entry = privacy ? "\"CALL hide\" or \"CALL town\" (OZ1ABC hide)"
                                    : "a call sign or a pattern of one (letters, digits, \"-\", \"*\" and \"?\": "
                                      "OZ1ABC-7, N0*)";
  for (const auto& line : lines) {
    // "PATH line N" tells it from the list's other lines.
    problems.push_back({"list_line_no_entry", line.substr(0, line.find(": ")), line,
                        "Write the line as " + entry + ", or remove it (\"#\" begins a comment); velmod reads the "
                        "list again when it changes."});
  }
  return problems;
}

std::vector<Problem> UnknownSettingProblems(const std::vector<std::string>& notes) {
  std::vector<Problem> problems;
  for (const auto& note : notes) {
    // The empty second field makes Set tell these apart by the note itself.
    problems.push_back({"unknown_setting", "", note,
                        "Correct the name in /etc/velmo/velmod.conf (or wherever velmod's environment is set), then "
                        "restart velmod (sudo systemctl restart velmod)."});
  }
  return problems;
}

}  // namespace velmod
