// velmod's loop: waits on its links and its signals, and dispatches. What
// it hears goes to the listener (velmod/listener.h), which decides; what
// the listener decides is carried out by the parts: the link (acks), the
// velmo runner (requests and velmo), the status recorder (the page).
#pragma once

#include <memory>
#include <string>

#include "os/file_lock.h"
#include "os/http_server.h"
#include "station_folder/station_folder.h"
#include "station_folder/station_identity.h"
#include "velmod/listener.h"
#include "velmod_runtime/file_watch.h"
#include "velmod_runtime/packet_engine_link.h"
#include "velmod_runtime/status_recorder.h"
#include "velmod_runtime/velmo_runner.h"
#include "velmod_runtime/velmod_options.h"

namespace velmod_runtime {

class VelmodDaemon : public velmod::ListenerActions {
 public:
  // lock: the station folder's lock, held by the caller for as long as the
  // daemon runs.
  VelmodDaemon(station_folder::StationIdentity identity, const VelmodOptions& options, std::string velmo_program,
               station_folder::StationFolder folder, const os::FileLock& lock);

  // Runs until SIGTERM or SIGINT (signal_fd: a signalfd for SIGCHLD,
  // SIGTERM, SIGINT and SIGHUP) and the running velmo, if any, has
  // finished. SIGHUP reads the settings again. Returns velmod::ExitStopped,
  // or velmod::ExitSystemFailure (with a line in the log) when waiting for
  // events failed, or velmod::ExitFolderChanged when the station folder
  // was renamed or replaced under it (it stops as on SIGTERM).
  int Run(int signal_fd);

  // Serves the status page; an error when it cannot, and velmod goes on
  // without it.
  base::Status ServeStatusPage(const HttpSetting& http);

  base::Status SendMessage(const std::string& info) override { return engine_.SendMessage(identity_, info); }
  base::Status PrepareRequest(velmod::QuestionId id, const station_folder::HeardQuestion& question) override {
    return runner_.Stage(id, question);
  }
  base::Status StartVelmo(velmod::QuestionId id, const station_folder::HeardQuestion& question,
                          const std::string& asked_of) override {
    return runner_.Start(id, question, asked_of);
  }
  void DiscardRequest(velmod::QuestionId id) override { runner_.Discard(id); }
  void StopVelmo(bool force) override { runner_.Stop(force); }
  void Report(const std::string& line) override;
  void OnEvent(const velmod::QuestionEvent& event) override { recorder_.Record(event); }

 private:
  // The settings again (on SIGHUP, or when the file changed): a valid new
  // identity replaces the old one and questions are taken (again); invalid
  // settings stop the taking of questions until they are valid, saying why.
  void ReloadSettings(const char* cause);
  // The signals that arrived: false when they could not be read.
  bool HandleSignals(int signal_fd, bool* stopping);

  station_folder::StationIdentity identity_;
  station_folder::StationFolder folder_;
  const os::FileLock& lock_;
  FileWatch settings_watch_;
  PacketEngineLink engine_;
  VelmoRunner runner_;
  velmod::Listener listener_;
  StatusRecorder recorder_;
  os::HttpServer status_server_;  // last: stops before what it reads goes
};

}  // namespace velmod_runtime
