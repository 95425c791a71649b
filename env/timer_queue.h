// The timers of an Env's loop, apart from any clock: each has an id, a due
// time and a callback; the loop takes those due and runs them.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "env/env.h"

namespace env {

class TimerQueue {
 public:
  Env::TimerId Add(SteadyTime due, Env::Callback callback);
  void Cancel(Env::TimerId id);
  // When the next timer is due, if any is set.
  std::optional<SteadyTime> NextDue() const;
  // Runs the timers due at `now` (not those a callback sets for `now`:
  // they run on the next turn, after the descriptors); how many ran.
  int RunDue(SteadyTime now);

 private:
  std::multimap<SteadyTime, Env::TimerId> due_;
  std::map<Env::TimerId, std::pair<SteadyTime, Env::Callback>> timers_;
  Env::TimerId next_id_ = 1;
};

}  // namespace env
