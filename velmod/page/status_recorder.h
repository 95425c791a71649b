// What the status page shows, kept as velmod works: the board of
// velmod/page/status_board.h (told and read on the loop alone: the page is made
// there when it is asked for),
// what needs the operator (SetProblems, the one way every part of velmod
// tells a problem), the station, each link, the work, the events and the
// counters, and the week's history, all saved to
// rcommand/velmod-history.txt so that the page survives a restart.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/said_once.h"
#include "env/env.h"
#include "station_folder/station_folder.h"
#include "station_folder/station_identity.h"
#include "velmod/core/question_event.h"
#include "velmod/page/status_board.h"
#include "velmod/links/link.h"

namespace velmod_runtime {

class StatusRecorder {
 public:
  // Loads the history and the request log's length; a file that cannot be
  // read is reported and the page starts without it.
  // The wall clock and the files are env's; say: a line for velmod's log,
  // which goes the way of its other lines (never beside them).
  StatusRecorder(env::Env& env, station_folder::StationFolder folder, std::function<void(const std::string&)> say);

  // An event of the listener, the scheduler or the answer half. An
  // answered question shows its answer (the event's detail); a taken one
  // is counted in its hour.
  void Record(const velmod::QuestionEvent& event);
  // The station, its links (the engine first) and the work as they stand
  // now; not_taking: why no question is taken, empty while they are.
  // turns: how long the loop's turns took.
  void Update(const station_folder::StationIdentity& identity, const std::vector<LinkStatus>& links,
              const std::string& answering, std::size_t queued, const std::string& not_taking,
              const env::TurnStats& turns = {});
  velmod::StatusSnapshot Snapshot() const;
  // A line went into the request log.
  void LogLineWritten() { board_.SetLogTotal(board_.log_total() + 1); }
  // What `source` (a part of velmod: "links", "callbook", a list's path)
  // finds wrong now, in place of what it told before; none: all is well
  // there. Each problem says what is wrong and what to do; one told again
  // keeps the time it began.
  void SetProblems(const std::string& source, std::vector<velmod::Problem> problems) {
    const auto now = env_.WallNow();
    board_.SetProblems(source, std::move(problems), now);
  }
  void SetPictureSettings(int radio_budget, bool station_position, bool miles) {
    board_.SetPictureSettings(radio_budget, station_position, miles);
  }
  // A frame velmod sent on a radio port: an ack, or one under its budget.
  void RadioSent(const velmod::LinkId& port, bool ack);
  // A station heard on the radio with a position; the stations a list
  // names left out.
  void Heard(velmod::HeardPoint point);
  void ForgetHeard(const std::function<bool(const std::string&)>& named);
  void BeaconSent() { board_.BeaconSent(); }
  void SetCallbook(const velmod::CallbookView& callbook) { board_.SetCallbook(callbook); }
  void SetPrivacyCalls(std::size_t calls) { board_.SetPrivacyCalls(calls); }
  void SetPositions(std::size_t kept, std::uint64_t frames, std::uint64_t undecodable,
                    std::vector<velmod::StatusSnapshot::HeardView> newest) {
    board_.SetPositions(kept, frames, undecodable, std::move(newest));
  }
  void SetListProblems(std::vector<std::string> problems) { board_.SetListProblems(std::move(problems)); }
  void SetBlockedPatterns(std::size_t patterns) { board_.SetBlockedPatterns(patterns); }
  // The answer parts sent and not acknowledged yet; the frames waiting on
  // the radio channels, and those their full queues dropped.
  void SetAwaitingAck(std::size_t parts, std::size_t channel_waiting, std::uint64_t channel_dropped = 0) {
    board_.SetAwaitingAck(parts, channel_waiting, channel_dropped);
  }
  // Saves the history when an event or a link's change came and
  // HistorySaveGap has passed since the last save (a flood of messages
  // writes the file no more often than that), and what only the pictures
  // show (the radio's frames, the stations heard) with it or every
  // HistoryKeepInterval, so that a busy channel does not wear an SD card;
  // stopping: now, whatever changed. A crash loses at most that much of
  // the page; what velmod answers is kept apart, at once.
  void SaveHistoryIfChanged(bool stopping = false);
  static constexpr auto HistorySaveGap = std::chrono::seconds(10);
  static constexpr auto HistoryKeepInterval = std::chrono::minutes(15);

 private:
  // Replaces the history file with the hour counts.
  void SaveHistory();

  env::Env& env_;
  station_folder::StationFolder folder_;
  velmod::StatusBoard board_;
  bool history_changed_ = false;
  env::SteadyTime history_saved_at_{};
  std::function<void(const std::string&)> say_;
  base::SaidOnce unsaved_;
};

}  // namespace velmod_runtime
