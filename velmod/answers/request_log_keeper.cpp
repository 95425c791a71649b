/*
 * Prunes the request log from the tick, at the first tick that finds no line pending and then
 * again once 24 hours have passed. The interval is measured on the steady clock, so setting the
 * system's clock does not shift it, while the cutoff comes from the wall clock.
 */
#include "velmod/answers/request_log_keeper.h"

#include <chrono>

#include "os/locale_text.h"
#include "station_folder/request_log_retention.h"

namespace velmod_runtime {
namespace {

constexpr auto kEvery = std::chrono::hours(24);

}  // namespace

RequestLogKeeper::RequestLogKeeper(env::Env& env, station_folder::StationFolder folder, int days,
                                   std::function<void(const std::string&)> say)
    : env_(env), folder_(std::move(folder)), days_(days), say_(std::move(say)) {}

void RequestLogKeeper::OnTick(bool line_pending) {
  if (days_ <= 0 || line_pending) return;
  if (last_ && env_.Now() - *last_ < kEvery) return;
  // Noted before the attempt, so a failure also waits a day instead of being retried at each tick.
  last_ = env_.Now();
  // A line's day is the day it was written: a line of the day `days_` ago is
  // kept until that day has passed whole.
  const auto cutoff = os::LocalMidnight(env_.WallNow()) - std::chrono::hours(24) * days_;
  const auto pruned = station_folder::PruneRequestLog(folder_.log(), folder_.log_removed(), os::LogLineDay, cutoff);
  if (!pruned) {
    const std::string problem = pruned.error().message();
    if (problem != last_problem_) say_("the request log's old lines cannot be removed: " + problem + "; tried again daily");
    last_problem_ = problem;
    return;
  }
  // Forgotten on success, so the same problem is reported again if it comes back later.
  last_problem_.clear();
  if (pruned->removed == 0) return;
  say_(folder_.log() + ": " + std::to_string(pruned->removed) + (pruned->removed == 1 ? " line" : " lines") +
       " older than " + std::to_string(days_) + (days_ == 1 ? " day" : " days") + " removed (VELMOD_LOG_DAYS), " +
       std::to_string(pruned->kept) + " kept; the owner's count still counts them");
}

}  // namespace velmod_runtime
