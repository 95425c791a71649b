// velmod's event loop: waits on the engine link and the signals, hands heard
// frames to the listener, and carries out what it decides (acks, request
// files, velmo processes). One line on standard error per event.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/engine_address.h"
#include "os/reconnecting_monitor.h"
#include "os/status_server.h"
#include "os/velmo_process.h"
#include "station/station_folder.h"
#include "station/station_identity.h"
#include "stationdb/replacement_file.h"
#include "velmod/listener.h"
#include "velmod/status_board.h"

namespace os {

// One line of velmod's log on standard error: "velmod: " and the line,
// converted from windows-1252. A closed standard error is ignored.
void VelmodSay(const std::string& line);

class VelmodDaemon : public velmod::ListenerActions {
 public:
  VelmodDaemon(station::StationIdentity identity, engine::EngineAddress address, std::string velmo_program,
               station::StationFolder folder, velmod::ListenerLimits limits);

  // Runs until SIGTERM or SIGINT (signal_fd: a signalfd for SIGCHLD, SIGTERM,
  // SIGINT and SIGHUP) and the running velmo, if any, has finished. SIGHUP
  // reads the settings again. Returns velmod::ExitStopped, or
  // velmod::ExitSystemFailure (with a line on standard error) when waiting
  // for events failed.
  int Run(int signal_fd);

  // Serves the status page (os/status_server.h); false with *error when it
  // cannot, and velmod goes on without it.
  bool ServeStatusPage(const HttpSetting& http, std::string* error);

  bool SendMessage(const std::string& info) override;
  bool PrepareRequest(velmod::QuestionId id, const station::HeardQuestion& question) override;
  bool StartVelmo(velmod::QuestionId id, const station::HeardQuestion& question) override;
  void DiscardRequest(velmod::QuestionId id) override { prepared_.erase(id); }
  void StopVelmo(bool force) override;
  void Report(const std::string& line) override { VelmodSay(line); }
  void OnEvent(const velmod::ListenerEvent& event) override;

 private:
  // SIGHUP: the settings again; a valid new identity replaces the old one,
  // an invalid one is reported and the old one kept.
  void ReloadSettings();
  // Brings the status page's link and work up to date.
  void UpdateBoard();
  // Saves the hour counts (the chart survives a restart), atomically.
  void SaveHistory();

  station::StationIdentity identity_;
  station::StationFolder folder_;
  ReconnectingMonitor monitor_;
  VelmoProcess velmo_;
  velmod::Listener listener_;
  std::map<velmod::QuestionId, std::unique_ptr<stationdb::ReplacementFile>> prepared_;
  std::mutex board_mutex_;  // the page's thread reads the board
  velmod::StatusBoard board_;
  bool board_link_up_ = false;
  StatusServer status_server_;  // last: stops before what it reads goes
};

}  // namespace os
