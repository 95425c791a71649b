// When each taken question is answered: senders in turn, one answer at a
// time on each link and port (looked up, then its first copies out under
// the channel's budget, before the next is looked up, so that what waits
// waits here, in turn and within the queue's bound), a question whose link
// cannot answer now waiting for it, one whose answer could not go out
// tried again within its bounds, and questions asked of a call the
// station no longer has given up. Each input (a question taken, a tick, a
// link back, a lookup started or failed, an answer out) returns what is
// to be done (velmod/core/decision.h).
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "station_folder/station_identity.h"
#include "velmod/air/answer_queue.h"
#include "velmod/core/decision.h"

namespace velmod {

class AnswerScheduler {
 public:
  // station: the station's identity, the daemon's, read where it is used
  // (a question asked of a call the station no longer has is given up).
  AnswerScheduler(const station_folder::StationIdentity& station, const DecisionView& view)
      : station_(station), view_(view) {}

  // A question just taken: it waits its turn (or is looked up now).
  Actions Add(TakenQuestion taken, TimePoint now);
  // The LookUp returned for `taken` was carried out; taken.air_form says
  // how its answer goes on the air.
  Actions Started(const TakenQuestion& taken);
  // Its lookup failed (the callbook or a list could not be read): said,
  // and not tried again.
  Actions Failed(const TakenQuestion& taken, const std::string& why, TimePoint now);
  // Its answer could not go out (its link cannot send now): tried again
  // later, within the bounds of answer_queue.h.
  Actions NotOut(TakenQuestion taken, const std::string& why, TimePoint now);
  // Its answer's first copies went to the link: the link's next question
  // is looked up.
  Actions Went(const TakenQuestion& taken, TimePoint now);
  // About once a second: gives up what waited too long, starts what is due.
  Actions OnTick(TimePoint now);
  // The link stands again: what waits for it (any of its ports) runs now.
  Actions LinkBack(const LinkId& link, TimePoint now);
  // No more lookups; what waits stays kept for the next velmod, and so
  // does an answer that cannot go out.
  Actions Shutdown();

  // Questions waiting, not counting those being answered.
  std::size_t waiting() const { return queue_.size(); }
  // Questions being answered: looked up, or their first copies waiting for
  // their turn on the channel.
  std::size_t answering() const { return answering_.size(); }
  // "SENDER KEY" of each, for the page; empty when none.
  std::string AnsweringText() const;

 private:
  // The questions due, each given up or looked up, one for each link free.
  void StartNext(TimePoint now);
  void RetryOrGiveUp(TakenQuestion taken, const std::string& why, TimePoint now);
  void GiveUp(const TakenQuestion& taken, const std::string& why);
  void Do(Action action) { out_.push_back(std::move(action)); }
  Actions Done() { return std::exchange(out_, {}); }

  const station_folder::StationIdentity& station_;
  const DecisionView& view_;
  AnswerQueue queue_;
  std::map<LinkId, TakenQuestion> answering_;  // one for each link and port
  Actions out_;
  bool shut_down_ = false;
};

}  // namespace velmod
