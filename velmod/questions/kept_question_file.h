// The questions velmod acknowledged and has not answered yet, kept in the
// station folder (velmod/questions/kept_questions.h says what the file holds). Each
// change is a line appended, the lines of a turn in one write before the
// turn's acks go out, so a velmod killed at any moment leaves every question
// it acknowledged in the file, at a cost that does not grow with what is
// kept. When the file holds many more lines than questions kept, it is
// written anew in one step. It does not wait for the disk: waiting would
// hold the radio's acks a disk's time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/said_once.h"
#include "env/env.h"
#include "velmod/questions/kept_questions.h"
#include "velmod/core/question_event.h"
#include "velmod/core/taken_question.h"

namespace velmod_runtime {

class KeptQuestionFile {
 public:
  // The file at path, through env's files; what goes wrong told to events,
  // as notes for the log.
  KeptQuestionFile(env::Env& env, std::string path, velmod::EventSink& events)
      : env_(env), path_(std::move(path)), events_(events) {}

  // What an earlier velmod kept; empty when there is no file. A file that
  // is damaged, cut short or not velmod's is never trusted nor deleted: it
  // is renamed aside (PATH.damaged-TIME), and said. wall_now names it.
  std::vector<velmod::KeptQuestion> Load(velmod::WallTime wall_now);

  // Keeps a question (written by Flush; a folder that cannot be written
  // refuses the question earlier, when its request is tried).
  void Keep(const velmod::TakenQuestion& taken);
  // Its answer is being passed on: after a restart it is not answered
  // again. (false: the copy was refused after all.) Written at once, before
  // the copy goes.
  void MarkAnswering(velmod::QuestionId id, bool answering);
  // Answered, failed or given up: no longer kept (written by Flush).
  void Settle(velmod::QuestionId id);
  // Writes the changes not written yet; false when they could not be
  // written (then nothing they record may be acknowledged).
  bool Flush();

  std::size_t size() const { return kept_.size(); }

 private:
  // The file anew: what is kept now, in one step.
  bool Rewrite();
  bool Say(const std::string& what, const base::Error& error);
  void Note(const std::string& line) { events_.Record(velmod::Note(line)); }

  env::Env& env_;
  std::string path_;
  velmod::EventSink& events_;
  velmod::KeptQuestions kept_;
  std::string unwritten_;   // lines not written yet
  std::size_t lines_ = 0;   // change lines in the file
  std::unique_ptr<env::AppendFile> file_;  // open for appending; closed: written anew next time
  base::SaidOnce failing_;  // a failure said, until writing works again
};

}  // namespace velmod_runtime
