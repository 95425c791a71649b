/*
 * Keeps a bounded history of counts by hour, each link's changes of state and the latest point
 * heard from each station, and cuts the shown week out of it for a given now. The same data goes
 * out as lines of text and comes back line by line, through the same methods that record live
 * links and stations, so their limits hold for a loaded file too. Loaded belongs after the last
 * line: it trims the hours and uses the time of the last save to mark when the links stopped being
 * watched.
 */
#include "velmod/page/week_history.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "velmod/core/kept_text.h"
#include "velmod/page/status_board.h"

namespace velmod {
namespace {

using std::chrono::seconds;

std::int64_t SecondsOf(WallTime at) { return std::chrono::duration_cast<seconds>(at.time_since_epoch()).count(); }
WallTime AtSeconds(long long s) { return WallTime(seconds(s)); }

const char* StateWord(LinkState state) {
  return state == LinkState::Up ? "up" : state == LinkState::Down ? "down" : "not-running";
}

// A decimal number from low to high, as the line's next word.
base::Result<double> Decimal(KeptFields& fields, const char* what, double low, double high) {
  const auto value = fields.Decimal(what);
  if (!value || *value < low || *value > high) return base::Error("");
  return *value;
}

}  // namespace

// The static_assert makes NotTaken equal to the six names above, so outcome 6 is the reason with
// value 1 and outcome 8 the one with value 3. The keys are written to the history file and looked
// up again by LoadLine, so a changed name stops matching lines already saved.
std::string OutcomeKey(int outcome) {
  static const char* const kFirst[] = {"answered", "not_in_list", "failed", "how_to_ask", "position", "privacy"};
  static_assert(std::size(kFirst) == static_cast<std::size_t>(Outcome::NotTaken));
  if (outcome < static_cast<int>(Outcome::NotTaken)) return kFirst[outcome];
  return std::string("not_taken.") +
         NotTakenReasonName(static_cast<NotTakenReason>(outcome - static_cast<int>(Outcome::NotTaken) + 1));
}

std::int64_t WeekHistory::HourOf(WallTime at) {
  return std::chrono::duration_cast<std::chrono::hours>(at.time_since_epoch()).count();
}

// The outcome is used as an index without a check, so it must lie from 0 to below Outcomes. The
// hour's reference is not used after the trim, which may erase that very entry when `at` lies in
// an old hour.
void WeekHistory::Count(WallTime at, int outcome) {
  auto& hour = hours_[HourOf(at)];
  hour.outcomes[static_cast<std::size_t>(outcome)] += 1;
  // Never by the time `at`, which may be a wall clock gone wrong.
  while (hours_.size() > MaxHoursKept) hours_.erase(hours_.begin());
}

void WeekHistory::RadioSent(WallTime at, const LinkId& port, bool ack) {
  auto& hour = hours_[HourOf(at)];
  if (ack) {
    ++hour.acks;
  } else {
    // The counts by port belong to one minute and start anew when another comes. The busiest
    // minute is that of a single port, not the sum: four frames on one port and three on another
    // in a minute add 7 to sent but give a busiest minute of 4. Acks count in neither.
    if (const std::int64_t minute = SecondsOf(at) / 60; minute != minute_) {
      minute_ = minute;
      minute_sent_.clear();
    }
    ++hour.sent;
    hour.busiest_minute = std::max(hour.busiest_minute, ++minute_sent_[port]);
  }
  while (hours_.size() > MaxHoursKept) hours_.erase(hours_.begin());
}

// Returns whether a change was recorded. A state told again is dropped, so the entry keeps the
// time the state began. The limit is tested before links_[name], which would itself add the new
// link.
bool WeekHistory::Change(const std::string& name, WallTime at, LinkState state) {
  if (!links_.contains(name) && links_.size() >= MaxLinks) return false;
  auto& changes = links_[name];
  if (!changes.empty() && changes.back().state == state) return false;
  changes.push_back({at, state});
  if (changes.size() > MaxChanges) changes.pop_front();
  return true;
}

bool WeekHistory::Links(WallTime at, const std::vector<LinkView>& links) {
  bool changed = false;
  for (const auto& link : links) {
    if (link.TurnedOff() || link.Connecting()) continue;
    // Change stands first because || would skip it for the remaining links once one had changed.
    changed = Change(link.name, at, link.up ? LinkState::Up : LinkState::Down) || changed;
  }
  return changed;
}

void WeekHistory::Heard(HeardPoint point) {
  // Only a station not yet held needs room, and the one heard longest ago gives way. A known
  // station's point is replaced.
  if (!heard_.contains(point.station) && heard_.size() >= MaxHeard) {
    heard_.erase(std::min_element(heard_.begin(), heard_.end(), [](const auto& a, const auto& b) {
      return a.second.heard < b.second.heard;
    }));
  }
  const std::string station = point.station;
  heard_[station] = std::move(point);
}

void WeekHistory::Forget(const std::function<bool(const std::string&)>& named) {
  std::erase_if(heard_, [&](const auto& entry) { return named(entry.first); });
}

// One entry for each hour shown, oldest first, with the current hour last: age 0 goes to index
// HoursShown - 1, age 3 to HoursShown - 4. Hours ahead of now are left out.
std::vector<HourCounts> WeekHistory::Hours(WallTime now) const {
  std::vector<HourCounts> shown(HoursShown);
  const std::int64_t current = HourOf(now);
  for (const auto& [hour, counts] : hours_) {
    const std::int64_t age = current - hour;
    if (age >= 0 && age < HoursShown) shown[static_cast<std::size_t>(HoursShown - 1 - age)] = counts;
  }
  return shown;
}

std::vector<LinkWeek> WeekHistory::LinkWeeks(WallTime now) const {
  std::vector<LinkWeek> weeks;
  const WallTime start = now - std::chrono::hours(HoursShown);
  for (const auto& [name, changes] : links_) {
    LinkWeek week{name, {}};
    for (std::size_t i = 0; i < changes.size(); ++i) {
      // The state the week began in, and each change within it.
      const bool next_in_week = i + 1 < changes.size() && changes[i + 1].at > start;
      // With changes 5 and 2 hours before the start and one 4 hours after it, the first is left
      // out, the second stays as the state the week began in, and the third falls within it. The
      // last change stays however old, so a link that never changed still shows its state.
      if ((changes[i].at > start || next_in_week || i + 1 == changes.size()) && changes[i].at <= now) {
        week.changes.push_back(changes[i]);
      }
    }
    weeks.push_back(std::move(week));
  }
  return weeks;
}

std::vector<HeardPoint> WeekHistory::HeardWeek(WallTime now) const {
  std::vector<HeardPoint> week;
  for (const auto& [station, point] : heard_) {
    // Allows an hour ahead of now, as Text does, so a small step back of the clock does not hide
    // stations.
    if (now - point.heard < std::chrono::hours(HoursShown) && point.heard <= now + std::chrono::hours(1)) {
      week.push_back(point);
    }
  }
  std::sort(week.begin(), week.end(), [](const HeardPoint& a, const HeardPoint& b) { return a.heard > b.heard; });
  return week;
}

std::string WeekHistory::Text(WallTime now) const {
  // LoadLine takes hours up to the current one plus 1 and times up to an hour ahead, so what a
  // wrong clock put further ahead is not saved: it would be refused on loading.
  const std::int64_t latest_trusted = HourOf(now) + 1;
  std::string text;
  for (const auto& [hour, counts] : hours_) {
    if (hour > latest_trusted) continue;
    if (std::any_of(counts.outcomes.begin(), counts.outcomes.end(), [](std::uint32_t n) { return n > 0; })) {
      KeptRecord record(text, "outcomes");
      record.Number(hour);
      for (int i = 0; i < Outcomes; ++i) {
        const auto count = counts.outcomes[static_cast<std::size_t>(i)];
        if (count > 0) record.Word(OutcomeKey(i) + "=" + std::to_string(count));
      }
    }
    if (counts.sent > 0 || counts.acks > 0) {
      KeptRecord(text, "radio").Number(hour).Number(counts.sent).Number(counts.busiest_minute).Number(counts.acks);
    }
  }
  const WallTime trusted = now + std::chrono::hours(1);
  for (const auto& [name, changes] : links_) {
    for (const auto& change : changes) {
      if (change.at <= trusted) KeptRecord(text, "link").Seconds(change.at).Word(StateWord(change.state)).Rest(name);
    }
  }
  for (const auto& [station, point] : heard_) {
    if (point.heard > trusted) continue;
    KeptRecord(text, "heard")
        .Seconds(point.heard)
        .Fixed(point.km, 1)
        .Fixed(point.bearing, 0)
        .Word(point.direct ? "direct" : "digipeated")
        .Rest(station);
  }
  KeptRecord(text, "saved").Seconds(now);
  return text;
}

// LoadLine treats a word it does not test for as "heard", so only words accepted here may go to
// it.
bool WeekHistory::Knows(std::string_view word) {
  return word == "outcomes" || word == "radio" || word == "link" || word == "heard" || word == "saved";
}

// Returns an empty text when the line was taken or is too old to matter, otherwise what is wrong
// with it.
std::string WeekHistory::LoadLine(std::string_view word, KeptFields& fields, WallTime now) {
  const std::int64_t current = HourOf(now);
  if (fields.AtEnd()) return "nothing after \"" + std::string(word) + "\"";
  const bool by_hour = word == "outcomes" || word == "radio";
  const auto time = fields.Number(by_hour ? "hour" : "time", 0, by_hour ? current + 1 : SecondsOf(now) + 3600);
  if (!time) return time.error().message() + " (since 1970, not in the future)";
  if ((by_hour && *time <= current - HoursShown) || (!by_hour && AtSeconds(*time) < now - std::chrono::hours(HoursShown + 1))) {
    return "";  // the week moved on
  }
  if (word == "saved") return saved_ = AtSeconds(*time), "";
  if (word == "outcomes") {
    HourCounts& hour = hours_[*time];
    while (!fields.AtEnd()) {
      const std::string_view item = fields.RawWord();
      const auto equals = item.find('=');
      // For "answered=3" the key is "answered" and the count 3. The search ends at Outcomes when
      // no key matches, which the test below reports; items before a bad one are already stored by
      // then.
      int outcome = 0;
      const std::string key = NotTakenReasonAsNamedNow(item.substr(0, equals));
      while (outcome < Outcomes && OutcomeKey(outcome) != key) ++outcome;
      KeptFields number(equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1));
      const auto count = number.Number("count", 0, StatusBoard::MaxPerHour);
      if (outcome == Outcomes || !count) return "\"" + std::string(item) + "\" is no outcome's count";
      hour.outcomes[static_cast<std::size_t>(outcome)] = static_cast<std::uint32_t>(*count);
    }
    return "";
  }
  if (word == "radio") {
    const char* const why = "not the frames sent, the busiest minute's and the acks";
    if (fields.WordsLeft() != 3) return why;
    const auto sent = fields.Number("sent", 0, StatusBoard::MaxPerHour);
    const auto busiest = fields.Number("busiest", 0, StatusBoard::MaxPerHour);
    const auto acks = fields.Number("acks", 0, StatusBoard::MaxPerHour);
    // All three are read before the first is stored, so a bad line leaves the hour as it was.
    if (!sent || !busiest || !acks) return why;
    hours_[*time].sent = static_cast<std::uint32_t>(*sent);
    hours_[*time].busiest_minute = static_cast<std::uint32_t>(*busiest);
    hours_[*time].acks = static_cast<std::uint32_t>(*acks);
    return "";
  }
  if (word == "link") {
    const LinkState states[] = {LinkState::Up, LinkState::Down, LinkState::NotRunning};
    const auto state_word = fields.RawWord();
    const auto name = fields.Rest();
    const auto state = std::find_if(std::begin(states), std::end(states),
                                    [&](LinkState s) { return name && state_word == StateWord(s); });
    if (state == std::end(states)) return "not a time, up, down or not-running, and a link's name";
    Change(std::string(*name), AtSeconds(*time), *state);
    return "";
  }
  const auto km = Decimal(fields, "distance", 0, 20040);
  // When the distance fails, the bearing is not read and takes over that failure.
  const auto bearing = km ? Decimal(fields, "bearing", 0, 360) : km;
  const auto how = fields.RawWord();
  const auto station = fields.Rest();
  if (!km || !bearing || (how != "direct" && how != "digipeated") || !station) {
    return "not a time, a distance, a bearing, direct or digipeated, and a station";
  }
  Heard({std::string(*station), *km, *bearing, how == "direct", AtSeconds(*time)});
  return "";
}

void WeekHistory::Loaded(WallTime now) {
  while (hours_.size() > MaxHoursKept) hours_.erase(hours_.begin());
  // Without a usable time of the last save there is no telling when the watching stopped, so no
  // gap is marked.
  if (saved_ == WallTime{} || saved_ > now) return;
  for (auto& [name, changes] : links_) {
    // A link up since 10:00 with the last save at 12:00 becomes not-running from 12:00, until
    // Links tells its state again. Changes later than the save are left alone to keep the list in
    // order of time. The name is already in links_, so Change adds no entry during this loop.
    if (!changes.empty() && changes.back().at <= saved_) Change(name, saved_, LinkState::NotRunning);
  }
}

}  // namespace velmod
