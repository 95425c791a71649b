#include "velmod_runtime/velmo_runner.h"

#include "station_folder/request_writer.h"
#include "velmod_runtime/status_routes.h"

namespace velmod_runtime {

station_folder::HeardQuestion RequestOf(const velmod::TakenQuestion& taken) {
  return {taken.sender.text(), taken.heard, taken.key, taken.form, VelmodTimeText(taken.heard_wall)};
}

// velmod's own file, through the Env's files: a link standing at its name
// is refused, never followed.
base::Status VelmoRunner::CheckRequestWritable(const velmod::TakenQuestion& taken) const {
  if (auto written = env_.files().TryReplace(folder_.request(), station_folder::RequestFileText(RequestOf(taken)));
      !written) {
    return written.error().Within("cannot write the request file");
  }
  return base::Ok();
}

base::Result<env::StartedProcess> VelmoRunner::Start(const velmod::TakenQuestion& taken,
                                                     const std::vector<std::string>& extra) const {
  if (auto written = env_.files().Replace(folder_.request(), station_folder::RequestFileText(RequestOf(taken)));
      !written) {
    return written.error().Within("cannot write the request file");
  }
  env::ChildLaunch launch;
  launch.program = program_;
  launch.arguments = {program_, "--", taken.key};
  // velmo under velmod is a background job whatever velmod's environment
  // holds (a desktop session's DISPLAY): a window or a message box there
  // would wait for a person nobody expects to come.
  launch.environment = {"AGWPE_FD=" + std::to_string(VelmoStreamFd), "VELMO_STATION_CALL=" + taken.asked_of.text(),
                        "VELMO_UI=journal", "DISPLAY", "WAYLAND_DISPLAY"};
  launch.environment.insert(launch.environment.end(), extra.begin(), extra.end());
  launch.handed_fd = VelmoStreamFd;
  return env_.StartProcess(launch);
}

}  // namespace velmod_runtime
