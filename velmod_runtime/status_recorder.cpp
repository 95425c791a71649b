#include "velmod_runtime/status_recorder.h"

#include "base/replacement_file.h"
#include "os/locale_text.h"
#include "station_folder/request_log.h"
#include "station_folder/text_file.h"

namespace velmod_runtime {

StatusRecorder::StatusRecorder(station_folder::StationFolder folder, Report report)
    : folder_(std::move(folder)), report_(std::move(report)) {
  const auto now = std::chrono::system_clock::now();
  if (const auto history = station_folder::ReadSmallFile(folder_.velmod_history()); history) {
    for (const auto& note : board_.Load(*history, now)) report_("status page: " + folder_.velmod_history() + ": " + note);
  } else {
    report_("status page: " + history.error().message());
  }
  if (const auto lines = station_folder::CountLines(folder_.log()); lines) {
    board_.SetLogTotal(*lines);
  } else {
    report_("status page: " + lines.error().message());
  }
}

void StatusRecorder::Record(const velmod::QuestionEvent& event) {
  const auto now = std::chrono::system_clock::now();
  velmod::QuestionEvent shown = event;
  bool logged = false;
  if (event.kind == velmod::QuestionEventKind::Answered) {
    // velmo logged its answer last; it is shown when the line is the
    // asker's. Only the log's tail is read: the loop reads no whole file.
    const auto line = station_folder::LastLine(folder_.log());
    const auto reply = line ? station_folder::ReplyTextOfLogLine(*line, event.sender) : std::nullopt;
    if (reply) shown.detail = *reply;
    logged = reply.has_value();
    if (!line) report_("status page: " + line.error().message());
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (logged) board_.SetLogTotal(board_.log_total() + 1);
  board_.Record(now, shown);
  if (event.kind == velmod::QuestionEventKind::Taken) history_changed_ = true;
}

void StatusRecorder::SaveHistoryIfChanged() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!history_changed_) return;
  history_changed_ = false;
  SaveHistory();
}

void StatusRecorder::SaveHistory() {
  const auto saved = base::ReplaceFileContent(folder_.velmod_history(), board_.Serialize(std::chrono::system_clock::now()),
                                              base::ReplacementFile::Links::Refuse);
  if (!saved) {
    report_("status page: cannot save the history: " + saved.error().message());
  }
}

void StatusRecorder::Update(const station_folder::StationIdentity& identity, const std::vector<LinkStatus>& links,
                            const std::string& answering, std::size_t queued, const std::string& not_taking,
                            const env::TurnStats& turns) {
  std::lock_guard<std::mutex> lock(mutex_);
  const LinkStatus& engine = links.front();
  if (engine.up && !link_up_) board_.LinkUp(engine.since);
  if (!engine.up) board_.LinkDown(engine.problem);
  link_up_ = engine.up;
  board_.SetWork(answering, queued);
  board_.SetStation(identity.call_sign, identity.path_text);
  board_.SetNotTaking(not_taking);
  board_.SetLinks(links);
  const auto us = [](env::Duration d) {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  };
  board_.SetLoopTurns(us(turns.longest_ever), us(turns.longest_last_minute));
}

velmod::StatusSnapshot StatusRecorder::Snapshot() const {
  const auto now = std::chrono::system_clock::now();
  std::lock_guard<std::mutex> lock(mutex_);
  return board_.Snapshot(now, os::LocalMidnight(now));
}

}  // namespace velmod_runtime
