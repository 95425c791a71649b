// When each taken question gets its velmo: one at a time, senders in turn,
// a question whose link cannot answer now waiting for it, a run whose
// answer did not go out run again within its bounds, and questions asked
// of a call the station no longer has given up. Each input (a question
// taken, a tick, a link back, a run started or ended) returns what is to
// be done (velmod/decision.h); whether a velmo runs it reads from its view.
#pragma once

#include <cstddef>
#include <string>

#include "station_folder/station_identity.h"
#include "velmod/answer_queue.h"
#include "velmod/decision.h"
#include "velmod/velmo_ending.h"

namespace velmod {

class AnswerScheduler {
 public:
  // station: the station's identity, the daemon's, read where it is used
  // (a question asked of a call the station no longer has is given up).
  AnswerScheduler(const station_folder::StationIdentity& station, const DecisionView& view)
      : station_(station), view_(view) {}

  // A question just taken: it waits its turn (or runs now).
  Actions Add(TakenQuestion taken, TimePoint now);
  // The StartVelmo returned for `taken` was carried out: started, or not
  // (then it is run again later, within the bounds of answer_queue.h).
  Actions Started(TakenQuestion taken, const base::Status& started, TimePoint now);
  // The velmo of `taken` ended. One that did not get its answer out is run
  // again later, within the bounds of answer_queue.h.
  Actions OnVelmoEnded(TakenQuestion taken, const VelmoEnding& ending, TimePoint now);
  // About once a second: gives up what waited too long, starts what is due.
  Actions OnTick(TimePoint now);
  // The link stands again: what waits for it (any of its ports) runs now.
  Actions LinkBack(const LinkId& link, TimePoint now);
  // No more runs; what waits stays kept for the next velmod, and so does a
  // run that ends without its answer out.
  Actions Shutdown();

  // Questions waiting, not counting the one running.
  std::size_t waiting() const { return queue_.size(); }

 private:
  // The next question due, given up or started: at most one StartVelmo.
  void StartNext(TimePoint now);
  void RetryOrGiveUp(TakenQuestion taken, const std::string& why, TimePoint now);
  void GiveUp(const TakenQuestion& taken, const std::string& why);
  void Do(Action action) { out_.push_back(std::move(action)); }
  Actions Done() { return std::exchange(out_, {}); }

  const station_folder::StationIdentity& station_;
  const DecisionView& view_;
  AnswerQueue queue_;
  Actions out_;
  bool shut_down_ = false;
};

}  // namespace velmod
