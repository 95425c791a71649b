// Starting velmo for a question: its request put in place as
// rcommand/Rcommand.txt, then velmo started without a shell as
// `velmo -- KEY` (whatever the key holds, it is the key, not an option),
// with one end of a new stream as its descriptor 3 (AGWPE_FD=3): velmod
// is its packet engine, reached through no port. A waiting question holds
// no file: its request is written when its run starts.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "env/env.h"
#include "station_folder/request_writer.h"
#include "station_folder/station_folder.h"
#include "velmod/taken_question.h"

namespace velmod_runtime {

// The descriptor velmo gets its stream to velmod on.
inline constexpr int VelmoStreamFd = 3;

// The request file's content for the question: heard when, by whom, what.
station_folder::HeardQuestion RequestOf(const velmod::TakenQuestion& taken);

class VelmoRunner {
 public:
  VelmoRunner(env::Env& env, std::string program, station_folder::StationFolder folder)
      : env_(env), program_(std::move(program)), folder_(std::move(folder)) {}

  // Whether the question's request file can be written now (it is
  // written aside and dropped).
  base::Status CheckRequestWritable(const velmod::TakenQuestion& taken) const;
  // Puts the question's request in place and starts velmo for it, answering
  // from taken.asked_of only (VELMO_STATION_CALL) whatever the settings
  // hold by then. environment: more variables for this run ("NAME=value").
  base::Result<env::StartedProcess> Start(const velmod::TakenQuestion& taken,
                                          const std::vector<std::string>& environment = {}) const;

 private:
  env::Env& env_;
  std::string program_;
  station_folder::StationFolder folder_;
};

}  // namespace velmod_runtime
