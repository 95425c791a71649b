// The questions velmod acknowledged and has not answered yet, kept in the
// station folder (velmod/kept_questions.h says what the file holds). Each
// change replaces the file in one step and waits until it is on the disk:
// a question is kept before its ack goes out, so that a power cut right
// after the ack does not lose it.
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

  // Keeps a question; an error when the file cannot be written (the
  // question is then not kept).
  base::Status Keep(const velmod::TakenQuestion& taken);
  // Its answer is being passed on: after a restart it is not answered
  // again. (false: the copy was refused after all.) Written before the copy goes.
  void MarkAnswering(velmod::QuestionId id, bool answering);
  // Answered, failed or given up: no longer kept.
  void Settle(velmod::QuestionId id);
  // While held, changes are not written (velmod taking back what it kept);
  // Release writes them once.
  void Hold() { held_ = true; }
  void Release();

  std::size_t size() const { return kept_.size(); }

 private:
  base::Status Write();
  void WriteOrSay(const char* after);

  std::string path_;
  Report report_;
  velmod::KeptQuestions kept_;
  bool held_ = false;
};

}  // namespace velmod_runtime
