// The callbook velmo answers from (rcommand/qth.dat) as velmod sees it:
// how many stations it holds and when ordwin wrote it, said in the log at
// start and whenever the file changes, with a warning when it is missing
// or empty (every question would get "Not in the list."). Whether velmo
// can answer from it at all: a callbook velmod's user cannot read (a
// `sudo cp` leaves it root's) or that is no whole number of records (a
// station list copied over it) is a problem, and while it lasts velmod
// takes no question, since it could acknowledge none that it answers.
// What the last run of its sources came to (qth.dat.run, by ordwin
// --sources) is shown beside it, and a failure said in the log once.
#pragma once

#include <string>
#include <vector>

#include "env/env.h"
#include "velmod/core/question_event.h"
#include "velmod/page/status_board.h"

namespace velmod_runtime {

class CallbookWatch {
 public:
  // What it says goes to events, as notes for the log.
  // max_age_days: a source older than this is shown as a warning.
  CallbookWatch(env::Env& env, std::string path, velmod::EventSink& events, int max_age_days = 60)
      : env_(env), path_(std::move(path)), events_(events), max_age_days_(max_age_days) {}
  // Looks at the file; says what changed since the last look (everything
  // at the first). Returns what the page shows.
  velmod::CallbookView Check();

 private:
  env::Env& env_;
  std::string path_;
  velmod::EventSink& events_;
  // Why velmo cannot answer from the file as it is; empty: it can.
  std::string ProblemOf(const env::FileIdentity& file) const;

  // What ordwin --sources kept beside it, read again when it changes.
  std::string ReadBeside(const std::string& suffix) const;
  // The log's line for the last run of the sources, when it failed.
  void SayRun(const velmod::CallbookView& view);
  int max_age_days_;
  std::string sources_text_, run_text_;
  env::FileIdentity last_;
  env::FileIdentity last_sources_, last_run_;
  bool looked_ = false;
  std::string problem_;
};

}  // namespace velmod_runtime
