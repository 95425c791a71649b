// What velmod's status page shows, kept as velmod works: what needs the
// operator (the problems), the station, each link, the question being
// answered and the queue, the last events and the counters, and the week's
// history its pictures are drawn from (questions per hour, by outcome;
// each link's ups and downs; the radio's frames; the stations heard).
// Memory is bounded: at most MaxEvents events, one count per hour of two
// weeks, and WeekHistory's bounds. The hour counts, the week's history, the
// counters and the events are saved and loaded as text (Serialize, Load),
// so a restart keeps them. Not thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "velmod/core/question_event.h"
#include "velmod/core/link_id.h"
#include "velmod/links/link_view.h"
#include "velmod/page/status_problems.h"
#include "velmod/page/week_history.h"

namespace velmod {

using WallTime = std::chrono::system_clock::time_point;

// An event as the page lists it: when, and what happened to which question.
struct StatusEvent {
  WallTime at;
  QuestionEventKind kind;
  std::string sender;
  std::string heard;   // the question as heard (someone else's text: escape it when shown)
  std::string detail;  // the reply text, or why it was not taken
  LinkId link{};  // the way the question came
  NotTakenReason reason = NotTakenReason::None;  // a NotTaken's
  std::string air{};  // an answer's form on the air, when velmod chose it for the asker's client
};

// The callbook velmo answers from (rcommand/qth.dat).
// One source the callbook was compiled from (qth.dat.sources, written by
// ordwin --sources): its kind, path, the stations it gave and its date.
struct CallbookSource {
  std::string kind, path;
  std::uint64_t stations = 0;
  std::string date;  // YYYY-MM-DD; empty when unknown
  bool stale = false;  // older than the age the operator allows
  std::string fix;     // stale: what brings it up to date, in words
  // Its last fetch and download, as the last run kept them (qth.dat.run).
  std::string url;         // empty: it names no address, and is not fetched
  WallTime fetched{};      // epoch: never fetched
  std::string fetch;       // "unchanged", "downloaded", "failed"
  std::string fetch_said;  // what the fetch said (why it failed)
  std::string download;    // the last download: "waiting", "taken", "refused"
  std::string download_said;
  bool failed() const { return fetch == "failed" || download == "refused"; }
};

// The last run of the callbook's sources (ordwin --sources, the weekly
// velmo-callbook service), as it kept it in qth.dat.run.
struct CallbookRunView {
  bool recorded = false;  // a run is kept
  WallTime started{}, ended{};
  bool ended_run = false;  // it ended (not running, nor stopped before its end)
  bool compiled = false;
  std::string said;        // what it did, or why it failed
  WallTime next{};         // a week after it started: the weekly timer's next run
  bool overdue = false;    // more than a day past next: the timer is off?
  bool stopped = false;    // started long ago and never ended (killed?)
};

struct CallbookView {
  bool exists = false;
  std::vector<CallbookSource> sources;  // none: not compiled from sources
  CallbookRunView run;
  int max_age_days = 60;
  std::uint64_t entries = 0;
  WallTime compiled{};  // when ordwin wrote it
  // Why velmo could not answer from it (unreadable, not whole records);
  // empty while it can. No question is taken meanwhile.
  std::string problem;
};

// A question answered "Not in the list.": who asked for which call.
struct Miss {
  WallTime at;
  std::string sender, call;
};

struct StatusSnapshot {
  WallTime now{};  // when it was taken: times are shown as how long before it
  std::vector<Problem> problems;  // what needs the operator now
  std::string station_call, path;
  std::string answering;     // "SENDER KEY" of each question being answered, or empty
  std::size_t queued = 0;
  std::vector<StatusEvent> events;       // newest first
  std::vector<std::uint32_t> per_hour;   // the last HoursShown hours, oldest first
  WallTime last_hour_start{};            // the start of the last (current) hour
  std::uint64_t today = 0;               // questions taken since local midnight
  std::uint64_t log_total = 0;           // lines in the request log
  std::uint64_t taken_total = 0, answered_total = 0, not_taken_total = 0, repeats_total = 0;
  std::uint64_t failed_total = 0, retries_total = 0, given_up_total = 0, not_sent_total = 0;
  std::uint64_t not_taken_by[NotTakenReasons] = {};  // not_taken_total by NotTakenReason
  std::uint64_t how_to_ask_total = 0;  // "?" and "help" answered by velmod
  std::uint64_t position_answers_total = 0;  // "CALL p" answered by velmod
  std::uint64_t privacy_answers_total = 0;   // "privacy" requests answered by velmod
  // Messages for calls near the station's (its other SSIDs, none, the
  // owner's), which askers send to by mistake: per call, the most recent
  // first.
  struct NearCallView {
    std::string call, last_sender;
    std::uint64_t messages = 0;
    WallTime last{};
  };
  std::vector<NearCallView> near_calls;
  std::uint64_t blocked_total = 0;     // messages from blocked senders (rcommand/blocked.txt)
  std::size_t blocked_patterns = 0;    // the patterns rcommand/blocked.txt holds
  std::size_t privacy_calls = 0;       // the calls rcommand/privacy.txt holds
  // The operator's lists' lines that are no entry ("PATH line N: ..."),
  // shown until the operator mends them.
  std::vector<std::string> list_problems;
  // The positions heard: how many stations are kept, the position frames
  // read and those that claimed a position and gave none, and the newest.
  struct HeardView {
    std::string station, locator, distance;  // distance: "23 km NE", or empty without the station's own position
    WallTime heard{};
  };
  std::size_t positions_kept = 0;
  std::uint64_t position_frames = 0, positions_undecodable = 0;
  std::vector<HeardView> newest_heard;
  // Answer parts the asker acknowledged, parts never acknowledged however
  // often they went out, parts the asker refused; parts awaiting an ack
  // now, and frames waiting their turn on a radio channel; frames a radio
  // channel's full queue dropped.
  std::uint64_t delivered_total = 0, not_confirmed_total = 0, refused_total = 0;
  std::size_t awaiting_ack = 0, channel_waiting = 0;
  std::uint64_t channel_dropped_total = 0;
  CallbookView callbook;
  std::vector<Miss> misses;  // the last day's, newest first
  std::uint64_t beacons_total = 0;  // beacons sent since velmod started, over every link
  std::string not_taking;  // why no question is taken now (the settings), empty while they are
  std::vector<LinkView> links;
  // The longest turn of velmod's loop (the work between two waits), since
  // it started and in the last minute, in microseconds.
  std::uint64_t loop_longest_turn_us = 0, loop_longest_turn_last_minute_us = 0;
  // The week's pictures: each hour of per_hour by outcome and the radio's
  // frames, each link's changes, the stations heard on the radio; the
  // local midnights within the week, each with its day's name ("Mon 4").
  std::vector<HourCounts> week_hours;
  std::vector<LinkWeek> link_weeks;
  std::vector<HeardPoint> heard_week;
  std::vector<std::pair<WallTime, std::string>> days;
  int radio_budget = 12;          // frames a minute a radio port may carry besides acks
  bool station_position = false;  // the station's own position is set: the heard are placed around it
  bool miles = false;             // distances in miles (VELMOD_DISTANCE=mi)
};

class StatusBoard {
 public:
  static constexpr std::size_t MaxEvents = 50;
  static constexpr int HoursShown = 7 * 24;

  void SetStation(std::string call, std::string path);
  void SetWork(std::string answering, std::size_t queued);
  void SetNotTaking(std::string why) { facts_.not_taking = std::move(why); }
  void SetAwaitingAck(std::size_t parts, std::size_t channel_waiting, std::uint64_t channel_dropped = 0) {
    facts_.awaiting_ack = parts;
    facts_.channel_waiting = channel_waiting;
    facts_.channel_dropped_total = channel_dropped;
  }
  void SetCallbook(CallbookView callbook) { facts_.callbook = callbook; }
  void SetBlockedPatterns(std::size_t patterns) { facts_.blocked_patterns = patterns; }
  void SetPrivacyCalls(std::size_t calls) { facts_.privacy_calls = calls; }
  void SetListProblems(std::vector<std::string> problems) { facts_.list_problems = std::move(problems); }
  void SetPositions(std::size_t kept, std::uint64_t frames, std::uint64_t undecodable,
                    std::vector<StatusSnapshot::HeardView> newest) {
    facts_.positions_kept = kept;
    facts_.position_frames = frames;
    facts_.positions_undecodable = undecodable;
    facts_.newest_heard = std::move(newest);
  }
  void BeaconSent() { ++facts_.beacons_total; }
  // What `source` sees wrong now, in place of what it told before
  // (Problems::Set).
  void SetProblems(const std::string& source, std::vector<Problem> problems, WallTime at) {
    problems_.Set(source, std::move(problems), at);
  }
  // What the pictures need of the settings: the radio's budget a minute,
  // whether the station's own position is set, miles or km.
  void SetPictureSettings(int budget, bool station_position, bool miles) {
    facts_.radio_budget = budget;
    facts_.station_position = station_position;
    facts_.miles = miles;
  }
  void RadioSent(WallTime at, const LinkId& port, bool ack) { week_.RadioSent(at, port, ack); }
  // The links as SetLinks last set them, as they stand at `at`; whether one
  // changed.
  bool TrackLinks(WallTime at) { return week_.Links(at, facts_.links); }
  void Heard(HeardPoint point) { week_.Heard(std::move(point)); }
  void ForgetHeard(const std::function<bool(const std::string&)>& named) { week_.Forget(named); }
  // A question answered "Not in the list." at `at`: kept a day (MaxMisses at most).
  void Missed(Miss miss);
  static constexpr std::size_t MaxMisses = 200;
  static constexpr auto MissesKept = std::chrono::hours(24);
  void SetLinks(std::vector<LinkView> links) { facts_.links = std::move(links); }
  void SetLogTotal(std::uint64_t lines) { facts_.log_total = lines; }
  std::uint64_t log_total() const { return facts_.log_total; }
  void SetLoopTurns(std::uint64_t longest_us, std::uint64_t longest_last_minute_us) {
    facts_.loop_longest_turn_us = longest_us;
    facts_.loop_longest_turn_last_minute_us = longest_last_minute_us;
  }
  // A question taken on at `at`: counted in its hour.
  void QuestionTaken(WallTime at);
  void AddEvent(StatusEvent event);
  // Any event at `at`, listed; a question taken is counted in its hour too.
  void Record(WallTime at, const QuestionEvent& event);

  // local_midnight: the start of today in local time.
  StatusSnapshot Snapshot(WallTime now, WallTime local_midnight) const;

  // The most questions one hour may count in the history: more than velmod
  // can take, so a larger count is a damaged file.
  static constexpr std::uint32_t MaxPerHour = 1000000;

  // The hours counted, at most this many: two weeks. The wall clock may jump
  // (a week ahead and back, an hour back: a Raspberry Pi without a clock
  // before its time is set, a hand that sets it): a count is never dropped
  // because of a time, only the oldest beyond this bound.
  static constexpr std::size_t MaxHoursKept = 2 * HoursShown;

  // The history as text, and back: the hour counts of questions taken
  // ("HOUR COUNT" lines, HOUR counted from the epoch in UTC), the week's
  // (WeekHistory::Text), the counters, the calls near the station's and
  // the events (status_history_text).
  // An hour more than an hour after now (counted while the clock ran ahead)
  // is not trusted: not written, not loaded. Load keeps the last week
  // before now; every other line but comments and blank ones (not two whole
  // numbers, a count past MaxPerHour, an hour in the future or older than
  // a week, a line of another kind that is not one) is dropped, and the
  // returned notes say which and why.
  std::string Serialize(WallTime now) const;
  std::vector<std::string> Load(const std::string& text, WallTime now);

 private:
  static std::int64_t HourOf(WallTime at);
  void Prune(std::int64_t current_hour);

  // One line of the history's other kinds (word: its first); why it is
  // dropped, or empty.
  std::string LoadLine(std::string_view word, KeptFields& fields, WallTime now);

  // The facts as they stand; Snapshot adds the events, the hours, the
  // problems and the week.
  StatusSnapshot facts_;
  Problems problems_;
  WeekHistory week_;
  std::deque<StatusEvent> events_;
  std::deque<Miss> misses_;  // newest first
  static constexpr std::size_t MaxNearCalls = 20;
  std::deque<StatusSnapshot::NearCallView> near_calls_;  // most recent first
  std::map<std::int64_t, std::uint32_t> per_hour_;  // hour since the epoch -> questions
};

}  // namespace velmod
