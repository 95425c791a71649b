// The request log kept for VELMOD_LOG_DAYS days: once at start and then at
// most once a day, while no log line is being written, the lines
// older than that are removed and the file replaced whole
// (station_folder::PruneRequestLog); the owner's count still counts them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "env/env.h"
#include "station_folder/station_folder.h"

namespace velmod_runtime {

class RequestLogKeeper {
 public:
  // days: how many days the log keeps; 0 keeps it for ever (nothing done).
  // say: a line for the log.
  RequestLogKeeper(env::Env& env, station_folder::StationFolder folder, int days,
                   std::function<void(const std::string&)> say);
  // Called every tick: removes what is due once a day, never while a line
  // is being written (its note holds the log's length).
  void OnTick(bool line_pending);

 private:
  env::Env& env_;
  station_folder::StationFolder folder_;
  int days_;
  std::function<void(const std::string&)> say_;
  std::optional<env::SteadyTime> last_;
  std::string last_problem_;  // said once while it lasts
};

}  // namespace velmod_runtime
