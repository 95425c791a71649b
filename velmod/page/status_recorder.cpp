#include "velmod/page/status_recorder.h"

#include "os/locale_text.h"
#include "velmod/questions/question.h"

namespace velmod_runtime {
namespace {

// The history within its bounds (two weeks of hours, the links' changes,
// the stations heard, the events), with room to spare.
constexpr std::size_t kMaxHistoryBytes = 1024 * 1024;

}  // namespace

StatusRecorder::StatusRecorder(env::Env& env, station_folder::StationFolder folder,
                               std::function<void(const std::string&)> say)
    : env_(env), folder_(std::move(folder)), say_(std::move(say)) {
  const auto now = env_.WallNow();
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
  // An answered question shows its answer, the event's detail: a call the
  // callbook does not hold is one of the page's misses.
  if (event.kind == velmod::QuestionEventKind::Answered && event.detail == "Not in the list.") {
    board_.Missed({now, event.sender_text(), velmod::ParseQuestion(event.heard).key});
  }
  board_.Record(now, event);
  history_changed_ = true;
}

void StatusRecorder::RadioSent(const velmod::LinkId& port, bool ack) {
  const auto now = env_.WallNow();
  board_.RadioSent(now, port, ack);
}

void StatusRecorder::Heard(velmod::HeardPoint point) { board_.Heard(std::move(point)); }

void StatusRecorder::ForgetHeard(const std::function<bool(const std::string&)>& named) {
  board_.ForgetHeard(named);
  history_changed_ = true;
}

void StatusRecorder::SaveHistoryIfChanged(bool stopping) {
  const auto since = env_.Now() - history_saved_at_;
  if (!stopping && !(history_changed_ && since >= HistorySaveGap) && since < HistoryKeepInterval) return;
  history_changed_ = false;
  history_saved_at_ = env_.Now();
  SaveHistory();
}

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
  board_.SetWork(answering, queued);
  board_.SetStation(identity.call_sign.text(), identity.path_text());
  board_.SetNotTaking(not_taking);
  board_.SetLinks(links);
  if (board_.TrackLinks(env_.WallNow())) history_changed_ = true;
  const auto us = [](env::Duration d) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  };
  board_.SetLoopTurns(us(turns.longest_ever), us(turns.longest_last_minute));
}

velmod::StatusSnapshot StatusRecorder::Snapshot() const {
  const auto now = env_.WallNow();
  // The local midnights of the week, each with its day's name, the clock's
  // changes of time within it included.
  std::vector<std::pair<velmod::WallTime, std::string>> days;
  for (auto midnight = os::LocalMidnight(now); days.size() < 8; midnight = os::LocalMidnight(midnight - std::chrono::hours(1))) {
    days.emplace_back(midnight, os::LocalTimeText("%a %d", midnight));
  }
  auto snapshot = board_.Snapshot(now, os::LocalMidnight(now));
  snapshot.days = std::move(days);
  return snapshot;
}

}  // namespace velmod_runtime
