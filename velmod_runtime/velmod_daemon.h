// velmod's loop: waits on its links, velmo's endpoint and its signals, and
// dispatches. What it hears goes to the listener (velmod/listener.h),
// which decides; what the listener decides is carried out by the parts: the
// links (acks), the velmo runner (requests and velmo), velmo's endpoint and
// the answer copies (velmo's answer out over the question's link), the
// status recorder (the page).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/file_lock.h"
#include "os/http_server.h"
#include "station_folder/station_folder.h"
#include "station_folder/station_identity.h"
#include "velmod/answer_copies.h"
#include "velmod/listener.h"
#include "velmod_runtime/aprs_is_link.h"
#include "velmod_runtime/file_watch.h"
#include "velmod_runtime/packet_engine_link.h"
#include "velmod_runtime/status_recorder.h"
#include "velmod_runtime/velmo_endpoint.h"
#include "velmod_runtime/velmo_runner.h"
#include "velmod_runtime/velmod_options.h"

namespace velmod_runtime {

class VelmodDaemon : public velmod::ListenerActions {
 public:
  // lock: the station folder's lock, held by the caller for as long as the
  // daemon runs.
  VelmodDaemon(station_folder::StationIdentity identity, const VelmodOptions& options, std::string velmo_program,
               station_folder::StationFolder folder, const os::FileLock& lock);

  // Opens velmo's endpoint; an error when it cannot (velmod cannot answer).
  base::Status Prepare();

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

  base::Status SendMessage(velmod::Via via, const std::string& info) override;
  base::Status PrepareRequest(velmod::QuestionId id, const station_folder::HeardQuestion& question) override {
    return runner_.Stage(id, question);
  }
  base::Status StartVelmo(velmod::QuestionId id, const station_folder::HeardQuestion& question,
                          const std::string& asked_of, velmod::Via via) override;
  void DiscardRequest(velmod::QuestionId id) override { runner_.Discard(id); }
  void StopVelmo(bool force) override { runner_.Stop(force); }
  void Report(const std::string& line) override;
  void OnEvent(const velmod::QuestionEvent& event) override { recorder_.Record(event); }
  void OnAcknowledged(const std::string& sender, const std::string& number) override {
    copies_.Acknowledged(sender, number, std::chrono::steady_clock::now());
  }

 private:
  // The velmo running now: the way its answer goes, and how much of it went.
  struct VelmoRun {
    velmod::Via via;
    std::string asker, asked_of;
    int copies_sent = 0;
  };

  // The link for `via`, or null when velmod runs without it.
  Link* LinkFor(velmod::Via via);
  // Sends a packet over the link `via`; an error when velmod has no such link.
  base::Status SendOver(velmod::Via via, const std::string& from, const aprs::AddressPath& path,
                        const std::string& info);
  // The settings again (on SIGHUP, or when the file changed): a valid new
  // identity replaces the old one and questions are taken (again); invalid
  // settings stop the taking of questions until they are valid, saying why.
  void ReloadSettings(const char* cause);
  // The signals that arrived: false when they could not be read.
  bool HandleSignals(int signal_fd, bool* stopping);
  // A frame velmo handed to its endpoint: out over the question's link now,
  // or held (an APRS-IS twin); an error when it could not go out.
  base::Status ForwardAnswer(const engine::UnprotoFrame& frame);
  // Sends a copy of an answer; a failure is reported and shown.
  base::Status SendCopy(const velmod::AnswerCopy& copy);
  // Held copies whose time has come go out.
  void SendDueCopies(SteadyTime now);
  // velmo ended: an ending that says answered while none of its answer went
  // out is no answer.
  void OnVelmoEnded(velmod::VelmoEnding ending, SteadyTime now);
  // Tells the listener which links can answer, and the page how they stand.
  void UpdateLinks(SteadyTime now);
  std::vector<LinkStatus> LinkStatuses() const;

  station_folder::StationIdentity identity_;
  station_folder::StationFolder folder_;
  const os::FileLock& lock_;
  FileWatch settings_watch_;
  std::unique_ptr<PacketEngineLink> engine_;  // null with VELMOD_ENGINE=off
  std::unique_ptr<AprsIsLink> aprs_is_;       // null unless VELMOD_APRSIS is set
  VelmoEndpoint endpoint_;
  VelmoRunner runner_;
  velmod::Listener listener_;
  velmod::AnswerCopies copies_;
  std::optional<VelmoRun> run_;
  StatusRecorder recorder_;
  os::HttpServer status_server_;  // last: stops before what it reads goes
};

}  // namespace velmod_runtime
