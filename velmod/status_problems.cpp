/*
 * Collects what is wrong with the station as Problem entries, each with a kind, what it is about,
 * what happened and what to do. The functions at the end turn link states, the callbook's state
 * and messages into such lists without giving a time. Problems::Set takes the full list of one
 * source and works out since when each entry has stood, by comparing it with that source's list
 * before. Problems::List joins the sources, with the gravest kinds first.
 */
#include "velmod/status_problems.h"

#include <algorithm>

#include "velmod/status_board.h"

namespace velmod {

// The position in this list is the rank that List sorts by. A kind misspelt elsewhere raises no
// error; it just sorts last. Built once, at the first call, so the reference stays good.
const std::vector<std::string>& ProblemKinds() {
  static const std::vector<std::string> kinds = {"settings_invalid",     "callbook_failed", "link_down",
                                                 "unknown_setting",      "velmo_frames_refused",
                                                 "callbook_stale",       "list_line_no_entry"};
  return kinds;
}

// Replaces all that the source reported before: a problem missing from now is gone, and if it
// comes back later it starts with a new time. Other sources are not touched.
void Problems::Set(const std::string& source, std::vector<Problem> now, WallTime at) {
  auto& before = by_source_[source];
  for (auto& problem : now) {
    // A default WallTime means that no time was given; a time the caller did set is kept.
    if (problem.since != WallTime{}) continue;
    // The same problem means the same kind and the same about, or the same text where about is
    // empty. A link down since 10:00 that fails at 10:05 for another reason therefore keeps 10:00,
    // though its text has changed.
    const auto same = std::find_if(before.begin(), before.end(), [&](const Problem& old) {
      return old.kind == problem.kind && (old.about.empty() ? old.what : old.about) ==
                                             (problem.about.empty() ? problem.what : problem.about);
    });
    problem.since = same != before.end() ? same->since : at;
  }
  if (now.empty()) {
    by_source_.erase(source);
  } else {
    // Only after the loop, which still needs the old list for its times.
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
    // "link_down" gets 2; a kind not in the list gets 7, the number of kinds, as find then returns
    // the end.
    return std::find(kinds.begin(), kinds.end(), p.kind) - kinds.begin();
  };
  // Stable, so problems of one kind stay in the order their source gave them.
  std::stable_sort(all.begin(), all.end(), [&](const Problem& a, const Problem& b) { return rank(a) < rank(b); });
  return all;
}

namespace {

// What to do about a link that is down, by what carries it.
std::string LinkTodo(const LinkView& link) {
  const std::string where = link.where.empty() ? "" : " (" + link.where + ")";
  if (!link.radio) {
    // Goes by a word in the problem's text: if that wording changes, the advice falls back to the
    // general one below.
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
  // Reached by every radio link whose kind is neither of the two above, so a new kind gets the
  // Dire Wolf advice until it has a branch of its own.
  return "Check that Dire Wolf runs (systemctl status direwolf, journalctl -u direwolf) with the AGWPORT velmod "
         "dials" + where + "; velmod tries again by itself.";
}

}  // namespace

std::vector<Problem> LinkProblems(const std::vector<LinkView>& links) {
  std::vector<Problem> problems;
  for (const auto& link : links) {
    // A link still connecting, or turned off, is not up either but needs nobody's help.
    if (link.up || link.Connecting() || link.TurnedOff()) continue;
    problems.push_back({"link_down", link.name, link.name + " is down: " + link.problem, LinkTodo(link)});
  }
  return problems;
}

std::vector<Problem> CallbookProblems(const CallbookView& book) {
  std::vector<Problem> problems;
  const std::string compile = "compile it again with ordwin as velmod's user (sudo -u velmo ordwin -o "
                              "rcommand/qth.dat LIST, or sudo systemctl start velmo-callbook)";
  // A callbook that has a problem is not also reported as missing or empty. Both branches use the
  // same kind and about, so the time carries over when one state turns into the other.
  if (!book.problem.empty()) {
    problems.push_back({"callbook_failed", "rcommand/qth.dat", book.problem,
                        "No question is taken until it is mended: make it readable by velmod's user (sudo chmod 644 "
                        "rcommand/qth.dat in the station folder), or " + compile + "."});
  } else if (!book.exists || book.entries == 0) {
    problems.push_back({"callbook_failed", "rcommand/qth.dat",
                        book.exists ? "The callbook rcommand/qth.dat is empty: every question is answered \"Not in "
                                      "the list.\""
                                    : "No callbook: rcommand/qth.dat is missing: every question is answered \"Not in "
                                      "the list.\"",
                        "Put the station list in place and " + compile + "."});
  }
  // Checked whatever the state of the callbook itself; each stale source is a problem of its own,
  // told apart by its path.
  for (const auto& source : book.sources) {
    if (!source.stale) continue;
    problems.push_back({"callbook_stale", source.path,
                        "The callbook's source " + source.kind + " " + source.path + " is from " +
                            (source.date.empty() ? "an unknown date" : source.date) + ", older than " +
                            std::to_string(book.max_age_days) + " days",
                        "Fetch the source anew, then compile the callbook (sudo systemctl start velmo-callbook, or "
                        "ordwin --sources); VELMOD_CALLBOOK_MAX_AGE_DAYS sets the age allowed."});
  }
  return problems;
}

std::vector<Problem> SettingsProblems(const std::string& why) {
  // An empty reason gives an empty list, and with that Set drops the source.
  if (why.empty()) return {};
  return {{"settings_invalid", "rcommand/rcsetup.txt", why,
           "Mend rcommand/rcsetup.txt (line 1 the station's call sign, line 2 the path, line 3 the owner's call "
           "sign); velmod reads it again when it changes, and takes no question meanwhile."}};
}

std::vector<Problem> ListLineProblems(OperatorList list, const std::vector<std::string>& lines) {
  const std::string entry = list == OperatorList::Privacy
                                ? "\"CALL hide\" or \"CALL town\" (OZ1ABC hide)"
                                : "a call sign or a pattern of one (letters, digits, \"-\", \"*\" and \"?\": OZ1ABC-7, N0*)";
  std::vector<Problem> problems;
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
    // about stays empty, so Set compares the notes themselves; one fixed text here would make all
    // of them count as the same problem.
    problems.push_back({"unknown_setting", "", note,
                        "Correct the name in /etc/velmo/velmod.conf (or wherever velmod's environment is set), then "
                        "restart velmod (sudo systemctl restart velmod)."});
  }
  return problems;
}

std::vector<Problem> RefusedFrameProblems(const std::string& why) {
  if (why.empty()) return {};
  // One entry however many frames are refused: with "velmo" as its about, a new reason keeps the
  // time of the first.
  return {{"velmo_frames_refused", "velmo", "velmod did not pass on a frame of velmo's: " + why,
           "velmo and velmod must come from one installation (velmo --version, velmod --version) and read the same "
           "rcommand/rcsetup.txt: install them again, or restart velmod after changing the settings. The log names "
           "each frame."}};
}

}  // namespace velmod
