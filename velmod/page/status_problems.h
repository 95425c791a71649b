// What needs the operator, as the status page's summary lists it on top,
// /status.json carries it and /metrics counts it by kind: one list of
// problems, each with its kind, what is wrong, since when and what to do.
// Every part of velmod that can see a problem tells it through one call,
// Problems::Set (StatusRecorder::SetProblems in the daemon), with the
// whole of what it sees now: an empty list says all is well there.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace velmod {

using WallTime = std::chrono::system_clock::time_point;

struct Problem {
  // What kind, for tools: the metrics' label and status.json's "kind",
  // lower case words joined by "_" ("link_down"). ProblemKinds lists
  // today's, so that each has its gauge at 0 while all is well.
  std::string kind;
  // What it is about among others of its kind (the link's name, a file's
  // line); empty: its words say it.
  std::string about;
  std::string what;  // what is wrong, naming what it is about (windows-1252, escaped where shown)
  std::string todo;  // what the operator does about it
  // When it began; left empty, when it was first told (kept while the
  // same kind about the same thing is told again, whatever its words).
  WallTime since{};
};

// Today's kinds, what stops the station first: the summary's order and
// the metrics'.
const std::vector<std::string>& ProblemKinds();

class Problems {
 public:
  // What `source` (a part of velmod: "links", "callbook", "blocked list")
  // sees now, in place of what it told before. A problem told again (its
  // kind and what it is about) keeps the time it was first told.
  void Set(const std::string& source, std::vector<Problem> now, WallTime at);
  // Every source's, by kind in the order of ProblemKinds (a kind it does
  // not name last), each kind in the order told.
  std::vector<Problem> List() const;

 private:
  std::map<std::string, std::vector<Problem>> by_source_;
};

struct LinkView;
struct CallbookView;

// The links' problems: a link down (not one the settings turn off), and a
// problem a standing link has (an unverified APRS-IS login).
std::vector<Problem> LinkProblems(const std::vector<LinkView>& links);
// A callbook velmod cannot answer from (unreadable, missing, empty); the
// last run of its sources failed or stopped before its end, or the weekly
// run overdue; each source whose fetch failed or whose download was
// refused, and each older than the age allowed (callbook_problems.cpp).
std::vector<Problem> CallbookProblems(const CallbookView& callbook);
// The settings file not valid (why), or nothing.
std::vector<Problem> SettingsProblems(const std::string& why);
// The operator's lists of calls: rcommand/privacy.txt, rcommand/blocked.txt.
enum class OperatorList { Privacy, Blocked };
// A list's (at path): that it cannot be read or is too large (unreadable:
// why, empty while it is read; velmod takes no question meanwhile), and its
// lines that are no entry, each as the log says it ("PATH line N: ..."),
// with how such a line is written.
std::vector<Problem> ListProblems(OperatorList list, const std::string& path, const std::string& unreadable,
                                  const std::vector<std::string>& lines);
// velmod's notes on settings set that no setting is ("VELMOD_KISS_DEVICE
// is set, but ...").
std::vector<Problem> UnknownSettingProblems(const std::vector<std::string>& notes);

}  // namespace velmod
