/*
 * Keeps the status page's board, shared under one mutex by the calls that feed it and the one that
 * reads it. Construction fills the board from the saved history and the log's line count; Record
 * and Update then change it, and Snapshot reads it out. A taken question only marks the history as
 * changed: the file is written when SaveHistoryIfChanged is next called, so several questions can
 * share one write.
 */
#include "velmod_runtime/status_recorder.h"

#include "os/locale_text.h"
#include "velmod/question.h"

namespace velmod_runtime {
namespace {

// The hour counts of two weeks, with room to spare.
constexpr std::size_t kMaxHistoryBytes = 65536;

}  // namespace

StatusRecorder::StatusRecorder(env::Env& env, station_folder::StationFolder folder,
                               std::function<void(const std::string&)> say)
    : env_(env), folder_(std::move(folder)), say_(std::move(say)) {
  const auto now = env_.WallNow();
  // A failed read is said, a read that yields no history passes silently, and a history goes to
  // Load, whose notes are said one by one. None of these ends the construction.
  if (const auto history = env_.files().Read(folder_.velmod_history(), kMaxHistoryBytes); !history) {
    say_("status page: " + history.error().message());
  } else if (*history) {
    for (const auto& note : board_.Load(**history, now)) say_("status page: " + folder_.velmod_history() + ": " + note);
  }
  if (const auto lines = env_.files().CountLines(folder_.log()); lines) {
    board_.SetLogTotal(*lines);
  } else {
    say_("status page: " + lines.error().message());
  }
}

void StatusRecorder::Record(const velmod::QuestionEvent& event) {
  const auto now = env_.WallNow();
  std::lock_guard<std::mutex> lock(mutex_);
  // An answered question shows its answer, the event's detail: a call the
  // callbook does not hold is one of the page's misses.
  if (event.kind == velmod::QuestionEventKind::Answered && event.detail == "Not in the list.") {
    board_.Missed({now, event.sender_text(), velmod::ParseQuestion(event.heard).key});
  }
  board_.Record(now, event);
  if (event.kind == velmod::QuestionEventKind::Taken) history_changed_ = true;
}

void StatusRecorder::SaveHistoryIfChanged() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!history_changed_) return;
  history_changed_ = false;
  SaveHistory();
}

// Takes no lock of its own: SaveHistoryIfChanged calls it with mutex_ held, and a std::mutex must
// not be locked twice by one thread.
void StatusRecorder::SaveHistory() {
  const auto saved = env_.files().Replace(folder_.velmod_history(), board_.Serialize(env_.WallNow()));
  // Said once while it lasts: a full disk fails every save.
  if (!saved) {
    if (unsaved_.Begins()) say_("status page: cannot save the history: " + saved.error().message());
  } else {
    unsaved_.Ends();
  }
}

void StatusRecorder::Update(const station_folder::StationIdentity& identity, const std::vector<LinkStatus>& links,
                            const std::string& answering, std::size_t queued, const std::string& not_taking,
                            const env::TurnStats& turns) {
  std::lock_guard<std::mutex> lock(mutex_);
  board_.SetWork(answering, queued);
  board_.SetStation(identity.call_sign.text(), identity.path_text());
  board_.SetNotTaking(not_taking);
  board_.SetLinks(links);
  // The cast drops any part of a microsecond: 2.5 ms becomes 2500, and anything under 1 us becomes
  // 0.
  const auto us = [](env::Duration d) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  };
  board_.SetLoopTurns(us(turns.longest_ever), us(turns.longest_last_minute));
}

velmod::StatusSnapshot StatusRecorder::Snapshot() const {
  const auto now = env_.WallNow();
  std::lock_guard<std::mutex> lock(mutex_);
  return board_.Snapshot(now, os::LocalMidnight(now));
}

}  // namespace velmod_runtime
