#include "velmod_runtime/velmo_runner.h"

namespace velmod_runtime {

base::Status VelmoRunner::Stage(velmod::QuestionId id, const station_folder::HeardQuestion& question) {
  // velmod's own file: a link standing at its name is refused, never followed.
  auto request = base::ReplacementFile::Create(folder_.request(), base::ReplacementFile::Creation::UnnamedWhereSupported,
                                               base::ReplacementFile::Links::Refuse);
  if (!request) return request.error().Within("cannot write the request file");
  if (auto written = request->Append(station_folder::RequestFileText(question)); !written) {
    return written.error().Within("cannot write the request file");
  }
  staged_.erase(id);
  staged_.emplace(id, std::move(*request));
  return base::Ok();
}

base::Status VelmoRunner::Start(velmod::QuestionId id, const station_folder::HeardQuestion& question,
                                const std::string& asked_of, const std::vector<std::string>& extra) {
  const auto staged = staged_.find(id);
  if (staged == staged_.end()) return base::Error("no request was written for this question");
  auto request = std::move(staged->second);
  staged_.erase(staged);
  if (auto committed = request.Commit(); !committed) return committed.error().Within("cannot write the request file");
  std::vector<std::string> environment = engine_;
  environment.push_back("VELMO_STATION_CALL=" + asked_of);
  environment.insert(environment.end(), extra.begin(), extra.end());
  return process_.Start(program_, {program_, "--", question.key}, environment);
}

std::optional<velmod::VelmoEnding> VelmoRunner::Reap() {
  const auto exit = process_.Reap();
  if (!exit) return std::nullopt;
  return exit->signalled ? velmod::VelmoEnding::Signalled(exit->code) : velmod::VelmoEnding::Exited(exit->code);
}

}  // namespace velmod_runtime
