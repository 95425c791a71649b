// velmod's event loop: waits on the engine link and the signals, hands heard
// frames to the listener, and carries out what it decides (acks, request
// files, velmo processes). One line on standard error per event.
#pragma once

#include <string>

#include "aprs/callsign.h"
#include "engine/engine_address.h"
#include "os/reconnecting_monitor.h"
#include "os/velmo_process.h"
#include "station/station_folder.h"
#include "velmod/listener.h"

namespace os {

// One line of velmod's log on standard error: "velmod: " and the line,
// converted from windows-1252.
void VelmodSay(const std::string& line);

class VelmodDaemon : public velmod::ListenerActions {
 public:
  VelmodDaemon(std::string call, aprs::AddressPath path, engine::EngineAddress address, std::string velmo_program,
               station::StationFolder folder);

  // Runs until SIGTERM or SIGINT (signal_fd: a signalfd for SIGCHLD, SIGTERM,
  // SIGINT and SIGHUP) and the running velmo, if any, has finished. Returns
  // velmod::ExitStopped, or velmod::ExitSystemFailure (with a line on
  // standard error) when waiting for events failed.
  int Run(int signal_fd);

  bool SendMessage(const std::string& info) override;
  bool StartVelmo(const station::HeardQuestion& question) override;
  void StopVelmo(bool force) override;
  void Report(const std::string& line) override { VelmodSay(line); }

 private:
  std::string call_;
  aprs::AddressPath path_;
  station::StationFolder folder_;
  ReconnectingMonitor monitor_;
  VelmoProcess velmo_;
  velmod::Listener listener_;
};

}  // namespace os
