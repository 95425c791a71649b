// When each taken question gets its velmo: one at a time, senders in turn,
// a question whose link cannot answer now waiting for it, a run whose
// answer did not go out run again within its bounds, and questions asked
// of a call the station no longer has given up. The velmo running now is
// the daemon's; this asks it whether one runs.
#pragma once

#include <cstddef>
#include <string>

#include "station_folder/station_identity.h"
#include "velmod/answer_queue.h"
#include "velmod/listener_actions.h"
#include "velmod/velmo_ending.h"

namespace velmod {

class AnswerScheduler {
 public:
  // max_waiting: the most questions taken and not answered yet, the one
  // running included.
  // station: the station's identity, the daemon's, read where it is used
  // (a question asked of a call the station no longer has is given up).
  AnswerScheduler(const station_folder::StationIdentity& station, ListenerActions& actions, std::size_t max_waiting)
      : station_(station), actions_(actions), max_waiting_(max_waiting) {}

  bool HasRoom() const { return Held() < max_waiting_; }
  // The questions waiting or running.
  std::size_t Held() const { return queue_.size() + (actions_.VelmoRunning() ? 1 : 0); }
  // A question just taken: it waits its turn (or runs now).
  void Add(TakenQuestion taken, TimePoint now);
  // The velmo of `taken` ended. One that did not get its answer out is run
  // again later, within the bounds of answer_queue.h.
  void OnVelmoEnded(TakenQuestion taken, const VelmoEnding& ending, TimePoint now);
  // About once a second: gives up what waited too long, starts what is due.
  void OnTick(TimePoint now);
  // The link `via` stands again: what waits for it runs now.
  void LinkBack(Via via, TimePoint now);
  // No more runs; what waits stays kept for the next velmod, and so does a
  // run that ends without its answer out.
  void Shutdown();

  // Questions waiting, not counting the one running.
  std::size_t waiting() const { return queue_.size(); }

 private:
  void StartNext(TimePoint now);
  void RetryOrGiveUp(TakenQuestion taken, const std::string& why, TimePoint now);
  void GiveUp(const TakenQuestion& taken, const std::string& why);

  const station_folder::StationIdentity& station_;
  ListenerActions& actions_;
  std::size_t max_waiting_;
  AnswerQueue queue_;
  bool shut_down_ = false;
};

}  // namespace velmod
