// velmod on its Env's loop. It owns the parts and carries out what the
// listener and the scheduler decide: the links (acks out, packets in), the
// velmo run (velmo started with its stream, its answer passed on over the
// question's link, an APRS-IS twin held by velmod::AnswerCopies), the
// status recorder (the page). Every source of work is a callback of the
// loop, and none of them waits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "env/env.h"
#include "os/http_server.h"
#include "station_folder/station_folder.h"
#include "station_folder/station_identity.h"
#include "velmod/answer_numbers.h"
#include "velmod/answer_scheduler.h"
#include "velmod/listener.h"
#include "velmod_runtime/callbook_watch.h"
#include "velmod_runtime/file_watch.h"
#include "velmod_runtime/kept_question_file.h"
#include "velmod_runtime/link.h"
#include "velmod_runtime/status_recorder.h"
#include "velmod_runtime/velmo_run.h"
#include "velmod_runtime/velmo_runner.h"
#include "velmod_runtime/velmod_options.h"

namespace velmod_runtime {

class VelmodDaemon : public velmod::ListenerActions, public LinkListener {
 public:
  // locked: the file of the station folder's lock (device and inode), held
  // by the caller for as long as the daemon runs. Its log is env's.
  VelmodDaemon(env::Env& env, station_folder::StationIdentity identity, const VelmodOptions& options,
               std::string velmo_program, station_folder::StationFolder folder, env::FileIdentity locked);

  // Starts the links and the timers; Turn then runs one turn of the loop.
  void Start();
  // One turn; false once velmod has stopped (status() says how).
  bool Turn();
  // Start, then turns until SIGTERM or SIGINT and the running velmo, if
  // any, has finished. SIGHUP reads the settings again. Returns
  // velmod::ExitStopped, velmod::ExitSystemFailure (with a line in the
  // log) when waiting for events failed, or velmod::ExitFolderChanged when
  // the station folder was renamed or replaced under it.
  int Run();
  int status() const { return status_; }

  // Serves the status page; an error when it cannot, and velmod goes on
  // without it.
  base::Status ServeStatusPage(const HttpSetting& http);
  velmod::StatusSnapshot Snapshot() {
    UpdatePage();
    return recorder_.Snapshot();
  }

  // velmod::ListenerActions
  base::Status SendMessage(velmod::Via via, int channel, const std::string& info) override;
  std::string WhyLinkCannotSend(velmod::Via via) const override;
  base::Status CheckRequestWritable(const station_folder::HeardQuestion& question) override {
    return runner_.CheckRequestWritable(question);
  }
  base::Status StartVelmo(const velmod::TakenQuestion& taken) override;
  bool VelmoRunning() const override { return run_ != nullptr; }
  base::Status Keep(const velmod::TakenQuestion& taken) override { return kept_.Keep(taken); }
  void Settled(const velmod::TakenQuestion& taken) override { kept_.Settle(taken.id); }
  void Report(const std::string& line) override { env_.Log(line); }

  // LinkListener
  void OnPacket(velmod::Via via, const aprs::Packet& packet) override;
  void OnNotSent(velmod::Via via, const aprs::Packet& packet, const std::string& why) override {
    out_.NotSent(via, packet, why);
  }
  void OnLinkChanged(velmod::Via via) override { link_changed_[static_cast<int>(via)] = true; }
  // One record of what happened: its log line is made from it.
  void OnEvent(const velmod::QuestionEvent& event) override {
    if (const auto line = velmod::LogLine(event); !line.empty()) env_.Log(line);
    recorder_.Record(event);
  }

  void OnAcknowledged(const aprs::CallSign& sender, const std::string& number) override {
    out_.Acknowledged(sender, number);
  }

 private:
  // The link for `via`, or null when velmod runs without it.
  Link* LinkFor(velmod::Via via) const;
  base::Status SendOver(velmod::Via via, const aprs::Packet& packet);
  void OnSignal(const env::Signal& signal);
  void Stop(const std::string& why, int status);
  // Once a second: the folder and the settings checked, the schedule moved on.
  void OnTick();
  // After every turn: the turn's acks sent, a link that came back given
  // what waits for it, velmo reaped, held copies sent, the page brought up
  // to date.
  void AfterTurn();
  void ReloadSettings(const char* cause);
  // What was kept this turn written, then the turn's acks sent.
  void SendAcks();
  void ReapVelmo();
  // What changed on the links this turn, carried out after it (never
  // inside a link's own callback).
  void OnLinksChanged();
  void UpdatePage();
  std::vector<LinkStatus> LinkStatuses() const;

  env::Env& env_;
  station_folder::StationIdentity identity_;
  station_folder::StationFolder folder_;
  env::FileIdentity locked_;
  velmod::ListenerLimits limits_;
  KeptQuestionFile kept_;
  FileWatch settings_watch_;
  CallbookWatch callbook_;
  StatusRecorder recorder_;
  velmod::AnswerScheduler scheduler_;
  velmod::Listener listener_;
  AnswerOut out_;
  VelmoRunner runner_;
  std::unique_ptr<Link> radio_;    // the AGW engine or a KISS TNC; null with VELMOD_ENGINE=off
  std::unique_ptr<Link> aprs_is_;  // null unless VELMOD_APRSIS is set
  std::unique_ptr<VelmoRun> run_;             // the velmo running now, if any
  velmod::AnswerNumbers numbers_;             // the answers' message numbers, per asker
  bool said_numbers_unkept_ = false;
  struct Ack {
    velmod::Via via;
    aprs::Packet packet;
  };
  std::vector<Ack> acks_;  // this turn's, sent after it
  bool link_changed_[velmod::ViaCount] = {false, false};  // this turn
  env::Timer tick_;
  // The beacon: its setting and its timer; the first goes one interval
  // after the start, so that a velmod that restarts often never beacons
  // more often than that.
  BeaconSetting beacon_;
  env::Timer beacon_timer_;
  void SendBeacon();
  env::SteadyTime page_updated_{};
  env::WallTime heard_second_{};  // the second heard_text_ names
  std::string heard_text_;
  env::SteadyTime drain_until_{};  // set once velmod stops
  bool stopping_ = false, stopped_ = false;
  int status_ = 0;
  os::HttpServer status_server_;  // last: stops before what it reads goes
};

}  // namespace velmod_runtime
