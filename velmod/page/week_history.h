// What the status page's pictures of the week are drawn from, kept as
// velmod works and saved with the page's history: each hour's questions by
// outcome and the radio frames velmod sent (in all, and in the busiest
// minute), each link's ups and downs (and when velmod did not run), and
// where the stations heard on the radio are, seen from the station.
// Bounded: two weeks of hours, MaxChanges a link of MaxLinks links,
// MaxHeard stations. Not thread-safe.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "velmod/core/kept_text.h"
#include "velmod/core/link_id.h"
#include "velmod/core/question_event.h"

namespace velmod {

using WallTime = std::chrono::system_clock::time_point;
struct LinkView;

// What became of a question, as the week's picture stacks it.
enum class Outcome {
  Answered,      // velmo answered from the callbook
  NotInList,     // answered "Not in the list."
  Failed,        // taken, and failed or given up
  HowToAsk,      // "?" or "help", answered by velmod
  Position,      // "CALL p", answered by velmod from the positions heard
  Privacy,       // "privacy", answered by velmod
  NotTaken,      // not taken (the first of NotTakenReasons - 1 in a row, by reason)
};
inline constexpr int Outcomes = static_cast<int>(Outcome::NotTaken) + NotTakenReasons - 1;
// The index of a question not taken for `reason` (not None).
inline int NotTakenOutcome(NotTakenReason reason) { return static_cast<int>(Outcome::NotTaken) + static_cast<int>(reason) - 1; }
// "answered", "not_in_list", "failed", "how_to_ask", "position",
// "privacy", "not_taken.queue_full": the history's and status.json's keys.
std::string OutcomeKey(int outcome);

struct HourCounts {
  std::array<std::uint32_t, Outcomes> outcomes{};
  std::uint32_t sent = 0;            // radio frames velmod sent under the budget (all but acks)
  std::uint32_t busiest_minute = 0;  // of them, the most within one minute on one radio port
  std::uint32_t acks = 0;            // acks sent on the radio, which go beside the budget
  bool operator==(const HourCounts&) const = default;
};

enum class LinkState { Up, Down, NotRunning };  // NotRunning: velmod was not running
struct LinkChange {
  WallTime at;
  LinkState state;
};
struct LinkWeek {
  std::string name;
  std::vector<LinkChange> changes;  // oldest first; the first may be before the week
};

// A station heard on the radio, as seen from the station's own position.
struct HeardPoint {
  std::string station;
  double km = 0, bearing = 0;  // bearing: degrees from north
  bool direct = true;          // heard directly, not through a digipeater
  WallTime heard{};
};

class WeekHistory {
 public:
  static constexpr int HoursShown = 7 * 24;
  static constexpr std::size_t MaxHoursKept = 2 * HoursShown;
  static constexpr std::size_t MaxLinks = 8, MaxChanges = 200, MaxHeard = 500;

  void Count(WallTime at, int outcome);
  // A frame velmod sent at `at` on a radio port (`port`): an ack, or one
  // the port's budget paces.
  void RadioSent(WallTime at, const LinkId& port, bool ack);
  // Each link's state at `at` (a link the settings turn off is left out);
  // whether one changed.
  bool Links(WallTime at, const std::vector<LinkView>& links);
  void Heard(HeardPoint point);
  // Leaves out every station `named` names (the privacy list's).
  void Forget(const std::function<bool(const std::string&)>& named);

  // The last HoursShown hours to `now`, oldest first.
  std::vector<HourCounts> Hours(WallTime now) const;
  // Each link's changes since a week before `now`, the one before that first.
  std::vector<LinkWeek> LinkWeeks(WallTime now) const;
  // The stations heard in the last week, the most recent first.
  std::vector<HeardPoint> HeardWeek(WallTime now) const;

  // As lines of the history file ("outcomes HOUR KEY=N ...", "radio HOUR
  // SENT BUSIEST ACKS", "link TIME STATE NAME", "heard TIME KM BEARING HOW
  // STATION", times in seconds since 1970 UTC), and "saved NOW".
  std::string Text(WallTime now) const;
  // One such line's words after its first (`word`); empty when it was
  // taken, else why it is dropped. A line older than a week is dropped
  // without a word (""), as the week moves on.
  std::string LoadLine(std::string_view word, KeptFields& fields, WallTime now);
  // After the last line: from the time saved to now velmod did not run.
  void Loaded(WallTime now);
  static bool Knows(std::string_view word);

 private:
  static std::int64_t HourOf(WallTime at);
  bool Change(const std::string& name, WallTime at, LinkState state);

  std::map<std::int64_t, HourCounts> hours_;
  std::int64_t minute_ = 0;
  std::map<LinkId, std::uint32_t> minute_sent_;  // this minute's, by radio port
  std::map<std::string, std::deque<LinkChange>> links_;
  std::map<std::string, HeardPoint> heard_;  // by station
  WallTime saved_{};  // what the loaded file said it was saved at
};

}  // namespace velmod
