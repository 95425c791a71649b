// The one velmo that velmod runs at a time: its request staged aside when
// the question is taken, put in place as rcommand/Rcommand.txt when its turn
// comes, and velmo started without a shell as `velmo -- KEY` (whatever the
// key holds, it is the key, not an option); reaped with a typed ending, and
// stopped when it runs too long.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/replacement_file.h"
#include "base/result.h"
#include "os/child_process.h"
#include "station_folder/request_writer.h"
#include "station_folder/station_folder.h"
#include "velmod/listener.h"
#include "velmod/velmo_ending.h"

namespace velmod_runtime {

class VelmoRunner {
 public:
  VelmoRunner(std::string program, station_folder::StationFolder folder)
      : program_(std::move(program)), folder_(std::move(folder)) {}

  // Writes the question's request file aside, not yet in place.
  base::Status Stage(velmod::QuestionId id, const station_folder::HeardQuestion& question);
  // Forgets a staged request that will not be answered.
  void Discard(velmod::QuestionId id) { staged_.erase(id); }
  // The packet engine velmo is to use (AGWPE_HOST, AGWPE_PORT): velmod's
  // own endpoint, which passes the answer on over the question's link.
  void SetEngine(std::string host, int port) { engine_ = {"AGWPE_HOST=" + host, "AGWPE_PORT=" + std::to_string(port)}; }
  // Puts the staged request in place and starts velmo with the key; velmo
  // answers from asked_of only (VELMO_STATION_CALL), whatever the settings
  // hold by then.
  // environment: more variables for this run ("NAME=value"), replacing
  // the daemon's own.
  base::Status Start(velmod::QuestionId id, const station_folder::HeardQuestion& question,
                     const std::string& asked_of, const std::vector<std::string>& environment = {});
  // How the running velmo ended, once it has.
  std::optional<velmod::VelmoEnding> Reap();
  // Asks the running velmo to stop (SIGTERM), or kills it (force).
  void Stop(bool force) { process_.Stop(force); }
  bool running() const { return process_.running(); }

 private:
  std::string program_;
  station_folder::StationFolder folder_;
  std::vector<std::string> engine_;  // AGWPE_HOST and AGWPE_PORT for velmo, once set
  os::ChildProcess process_;
  std::map<velmod::QuestionId, base::ReplacementFile> staged_;
};

}  // namespace velmod_runtime
