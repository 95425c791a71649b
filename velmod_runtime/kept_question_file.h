// The questions velmod acknowledged and has not answered yet, kept in the
// station folder (velmod/kept_questions.h says what the file holds). The
// file is replaced in one step, before the acks of the turn go out, so a
// velmod killed at any moment leaves every question it acknowledged in it.
// It does not wait for the disk (base::ReplacementFile says why a power
// cut still leaves the old file or the new one whole): waiting would hold
// the radio's acks a disk's time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "velmod/kept_questions.h"
#include "velmod/taken_question.h"

namespace velmod_runtime {

class KeptQuestionFile {
 public:
  using Report = std::function<void(const std::string& line)>;

  KeptQuestionFile(std::string path, Report report) : path_(std::move(path)), report_(std::move(report)) {}

  // What an earlier velmod kept; empty when there is no file. A file that
  // is damaged, cut short or not velmod's is never trusted nor deleted: it
  // is renamed aside (PATH.damaged-TIME), and said. wall_now names it.
  std::vector<velmod::KeptQuestion> Load(velmod::WallTime wall_now);

  // Keeps a question. It is written by Flush, which velmod calls before
  // the acks of the turn go out: many questions heard in one read cost one
  // write. (Always Ok: a folder that cannot be written refuses the question
  // earlier, when its request is tried.)
  base::Status Keep(const velmod::TakenQuestion& taken);
  // Its answer is being passed on: after a restart it is not answered
  // again. (false: the copy was refused after all.) Written at once, before
  // the copy goes.
  void MarkAnswering(velmod::QuestionId id, bool answering);
  // Answered, failed or given up: no longer kept (written by Flush).
  void Settle(velmod::QuestionId id);
  // Writes what changed since the last write, if anything did.
  void Flush();

  std::size_t size() const { return kept_.size(); }

 private:
  void Write(const char* after);

  std::string path_;
  Report report_;
  velmod::KeptQuestions kept_;
  bool changed_ = false;
};

}  // namespace velmod_runtime
