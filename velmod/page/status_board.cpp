/*
 * Keeps the status page's running state and hands out copies of it. Record filters incoming
 * events, and those to be listed go through AddEvent, which adds to the week's outcomes, the
 * totals in facts_ and the bounded event list. Snapshot copies facts_ and adds the lists, the
 * hours and the week as they stand at one moment. Serialize writes the event and near-call lists
 * oldest first; Load pushes each line to the front, so the newest comes first again.
 */
#include "velmod/page/status_board.h"

#include <algorithm>
#include <cctype>

#include "velmod/page/status_history_text.h"

namespace velmod {

std::int64_t StatusBoard::HourOf(WallTime at) {
  return std::chrono::duration_cast<std::chrono::hours>(at.time_since_epoch()).count();
}

void StatusBoard::SetStation(std::string call, std::string path) {
  facts_.station_call = std::move(call);
  facts_.path = std::move(path);
}

void StatusBoard::SetWork(std::string answering, std::size_t queued) {
  facts_.answering = std::move(answering);
  facts_.queued = queued;
}

// The map is ordered by hour, so the oldest is always at the front. With 168 hours shown and
// current hour 1000, hour 832 goes and 833 stays, the same limit Load applies to its lines.
void StatusBoard::Prune(std::int64_t current_hour) {
  while (!per_hour_.empty() && per_hour_.begin()->first <= current_hour - HoursShown) per_hour_.erase(per_hour_.begin());
}

// The hour map is bounded by its size, 336 entries, while taken_total keeps counting whatever
// hours are dropped.
void StatusBoard::QuestionTaken(WallTime at) {
  ++per_hour_[HourOf(at)];
  ++facts_.taken_total;
  // Never by the time `at`, which may be a wall clock gone wrong.
  while (per_hour_.size() > MaxHoursKept) per_hour_.erase(per_hour_.begin());
}

void StatusBoard::AddEvent(StatusEvent event) {
  // What became of a question, in the hour it became so.
  if (event.kind == QuestionEventKind::Answered) {
    // Answered covers both outcomes, and only the exact reply text, full stop included, tells them
    // apart. A change to that wording elsewhere would count misses as answers.
    week_.Count(event.at, static_cast<int>(event.detail == "Not in the list." ? Outcome::NotInList : Outcome::Answered));
  } else if (event.kind == QuestionEventKind::Failed || event.kind == QuestionEventKind::GivenUp) {
    week_.Count(event.at, static_cast<int>(Outcome::Failed));
  } else if (event.kind == QuestionEventKind::HowToAsk) {
    week_.Count(event.at, static_cast<int>(Outcome::HowToAsk));
  } else if (event.kind == QuestionEventKind::PositionAnswered) {
    week_.Count(event.at, static_cast<int>(Outcome::Position));
  } else if (event.kind == QuestionEventKind::PrivacyAnswered) {
    week_.Count(event.at, static_cast<int>(Outcome::Privacy));
  } else if (event.kind == QuestionEventKind::NotTaken && event.reason != NotTakenReason::None) {
    week_.Count(event.at, NotTakenOutcome(event.reason));
  }
  // The totals are finer than the week's outcomes: Failed and GivenUp share one outcome above but
  // have separate totals here. A NotTaken without a reason reaches only the totals.
  switch (event.kind) {
    case QuestionEventKind::Answered: ++facts_.answered_total; break;
    case QuestionEventKind::Repeat: ++facts_.repeats_total; break;
    case QuestionEventKind::NotTaken:
      ++facts_.not_taken_total;
      ++facts_.not_taken_by[static_cast<int>(event.reason)];
      break;
    case QuestionEventKind::Failed: ++facts_.failed_total; break;
    case QuestionEventKind::WillRetry: ++facts_.retries_total; break;
    case QuestionEventKind::GivenUp: ++facts_.given_up_total; break;
    case QuestionEventKind::NotSent: ++facts_.not_sent_total; break;
    case QuestionEventKind::HowToAsk: ++facts_.how_to_ask_total; break;
    case QuestionEventKind::PositionAnswered: ++facts_.position_answers_total; break;
    case QuestionEventKind::PrivacyAnswered: ++facts_.privacy_answers_total; break;
    case QuestionEventKind::Delivered: ++facts_.delivered_total; break;
    case QuestionEventKind::NotConfirmed: ++facts_.not_confirmed_total; break;
    case QuestionEventKind::Refused: ++facts_.refused_total; break;
    case QuestionEventKind::Blocked: ++facts_.blocked_total; break;
    case QuestionEventKind::Taken:
    case QuestionEventKind::NearCall:  // counted per call (Record)
    case QuestionEventKind::Note: break;
  }
  events_.push_front(std::move(event));
  if (events_.size() > MaxEvents) events_.pop_back();
}

// Notes stop here, and a near call or a blocked message may be counted without being listed. Taken
// goes to QuestionTaken for its count, since AddEvent's switch adds nothing for it.
void StatusBoard::Record(WallTime at, const QuestionEvent& event) {
  if (event.kind == QuestionEventKind::Note) return;  // the log's alone
  if (event.kind == QuestionEventKind::Taken) QuestionTaken(at);
  if (event.kind == QuestionEventKind::NearCall) {
    // Counted per call always; listed once a call an hour, as it is logged.
    auto at_call = std::find_if(near_calls_.begin(), near_calls_.end(),
                                [&](const StatusSnapshot::NearCallView& near) { return near.call == event.key; });
    // The known entry is copied before the erase below invalidates the iterator; a new call starts
    // at 0 messages. Moving the entry to the front keeps the list by recency, so the one dropped
    // past MaxNearCalls is the call silent longest.
    StatusSnapshot::NearCallView near = at_call == near_calls_.end() ? StatusSnapshot::NearCallView{event.key, "", 0, {}}
                                                                     : *at_call;
    if (at_call != near_calls_.end()) near_calls_.erase(at_call);
    ++near.messages;
    near.last_sender = event.sender_text();
    near.last = at;
    near_calls_.push_front(std::move(near));
    if (near_calls_.size() > MaxNearCalls) near_calls_.pop_back();
    if (event.subject == Subject::None) return;
  }
  // A blocked sender's flood is counted, and listed once an hour a sender.
  if (event.kind == QuestionEventKind::Blocked && event.subject == Subject::None) {
    // Counted here because the return skips AddEvent, which counts the blocked events that do get
    // listed. Each message is thus counted once.
    ++facts_.blocked_total;
    return;
  }
  AddEvent({at, event.kind, event.sender_text(), event.heard, event.detail, event.link, event.reason, event.air});
}

void StatusBoard::Missed(Miss miss) {
  misses_.push_front(std::move(miss));
  if (misses_.size() > MaxMisses) misses_.pop_back();
}

StatusSnapshot StatusBoard::Snapshot(WallTime now, WallTime local_midnight) const {
  StatusSnapshot s = facts_;
  s.now = now;
  s.problems = problems_.List();
  s.week_hours = week_.Hours(now);
  s.link_weeks = week_.LinkWeeks(now);
  s.heard_week = week_.HeardWeek(now);
  s.events.assign(events_.begin(), events_.end());
  s.near_calls.assign(near_calls_.begin(), near_calls_.end());
  for (const auto& miss : misses_) {
    // Old misses are only left out of the copy; the deque itself is trimmed by Missed alone.
    if (now - miss.at < MissesKept) s.misses.push_back(miss);
  }
  const std::int64_t current = HourOf(now);
  s.last_hour_start = WallTime(std::chrono::hours(current));
  // One slot per hour, the current one last: age 0 goes to slot 167 and age 167 to slot 0. Hours
  // without a count stay 0, and hours ahead of now are skipped.
  s.per_hour.assign(HoursShown, 0);
  for (const auto& [hour, count] : per_hour_) {
    const std::int64_t age = current - hour;
    if (age >= 0 && age < HoursShown) s.per_hour[static_cast<std::size_t>(HoursShown - 1 - age)] = count;
  }
  // Today: the hours that began at or after local midnight (hours are whole
  // in every time zone but those a quarter or a half off UTC; there an hour
  // counts on the day it began).
  const std::int64_t midnight_hour = HourOf(local_midnight + std::chrono::minutes(59));
  // Adding 59 minutes rounds midnight up to a whole hour: 18:00 UTC stays hour 18, while 18:30
  // becomes 19:29 and so hour 19. The sum runs over per_hour_ itself, and hours ahead of now are
  // left out.
  for (const auto& [hour, count] : per_hour_) {
    if (hour >= midnight_hour && hour <= current) s.today += count;
  }
  return s;
}

std::string StatusBoard::Serialize(WallTime now) const {
  const std::int64_t latest_trusted = HourOf(now) + 1;
  std::string text = "# velmod: the status page's history: questions taken per hour (HOUR COUNT, hours since 1970 "
                     "UTC), the week's pictures, the counters and the last events\n";
  for (const auto& [hour, count] : per_hour_) {
    if (hour <= latest_trusted) KeptRecord(text, std::to_string(hour)).Number(count);
  }
  text += week_.Text(now) + TotalsLine(facts_);
  // Written from the back, because LoadLine puts each entry it reads at the front.
  for (auto near = near_calls_.rbegin(); near != near_calls_.rend(); ++near) text += NearCallLine(*near);
  // The oldest first, as they are read back.
  for (auto event = events_.rbegin(); event != events_.rend(); ++event) text += EventLine(*event);
  return text;
}

// Returns an empty string when the line was taken, otherwise the reason, which Load puts in its
// notes. The week's own words are tried first, then the three kinds kept here.
std::string StatusBoard::LoadLine(std::string_view word, KeptFields& fields, WallTime now) {
  if (WeekHistory::Knows(word)) return week_.LoadLine(word, fields, now);
  if (word == "totals") return LoadTotals(fields, facts_);
  if (word == "near") {
    StatusSnapshot::NearCallView near;
    if (auto why = LoadNearCall(fields, near); !why.empty()) return why;
    // A call is listed once: a later line for the same call replaces the earlier one and its
    // count, without adding the two.
    std::erase_if(near_calls_, [&](const StatusSnapshot::NearCallView& known) { return known.call == near.call; });
    near_calls_.push_front(std::move(near));
    if (near_calls_.size() > MaxNearCalls) near_calls_.pop_back();
    return "";
  }
  if (word != "event") return "no line of the history";
  StatusEvent event;
  if (auto why = LoadEvent(fields, event); !why.empty()) return why;
  events_.push_front(std::move(event));
  if (events_.size() > MaxEvents) events_.pop_back();
  return "";
}

// A damaged line costs only itself: its reason goes into the notes and reading goes on. Counts are
// added to what the board already holds, so loading the same text twice would double the hours.
std::vector<std::string> StatusBoard::Load(const std::string& text, WallTime now) {
  std::vector<std::string> notes;
  const std::int64_t current = HourOf(now);
  KeptLines lines(text);
  while (const auto line = lines.Next()) {
    KeptFields fields(*line);
    std::string why;
    // A line that starts with a letter is a named record; the others must be an hour and a count.
    // The cast is needed because isalpha is undefined for negative char values.
    if (std::isalpha(static_cast<unsigned char>(line->front()))) {
      const std::string word(fields.RawWord());
      why = LoadLine(word, fields, now);
    } else if (const auto hour = fields.Number("hour", 0, current + 1); !hour) {
      why = hour.error().message() + " (an hour since 1970, not in the future)";
    } else if (const auto count = fields.Number("count", 0, MaxPerHour); !count || !fields.AtEnd()) {
      why = count ? "more than an hour and a count" : count.error().message();
    } else if (*hour <= current - HoursShown) {
      why = "older than a week";
    } else {
      // Repeated lines for one hour add up, capped at MaxPerHour: 600000 and 600000 give 1000000.
      per_hour_[*hour] = std::min(per_hour_[*hour] + static_cast<std::uint32_t>(*count), MaxPerHour);
    }
    if (!why.empty()) notes.push_back(lines.Damaged(why) + ": dropped");
  }
  if (const auto cut = lines.CutLine()) notes.push_back(*cut + ": dropped");
  // The old lines were refused above, so this clears hours the board held before loading. The week
  // is told last, once its lines are all in.
  Prune(current);
  week_.Loaded(now);
  return notes;
}

}  // namespace velmod
