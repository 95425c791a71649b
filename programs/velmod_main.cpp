// velmod: hears questions on the air through the packet engine, acknowledges
// them and starts velmo for each, one at a time. Run it in the station
// folder (the folder holding "rcommand"), typically from systemd.
//
// This file checks the settings and wires the daemon's loop
// (os/velmod_daemon.h) to the signals, the engine address and the velmo
// program beside this one; the decisions live in velmod/listener.h.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "aprs/callsign.h"
#include "engine/engine_address.h"
#include "os/program_path.h"
#include "os/signal_fd.h"
#include "os/velmod_daemon.h"
#include "station/settings.h"
#include "station/station_folder.h"
#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"
#include "velmod/exit_status.h"

namespace {

using os::VelmodSay;

constexpr char kUsage[] =
    "Usage: velmod\n"
    "Run in the station folder (the folder holding rcommand). Hears APRS messages to the\n"
    "call sign of rcommand/rcsetup.txt line 1 through the packet engine at AGWPE_HOST\n"
    "(default 127.0.0.1) port AGWPE_PORT (default 8000), acknowledges them through the\n"
    "path of line 2, writes rcommand/Rcommand.txt for each question and starts the velmo\n"
    "beside this program, one question at a time. SIGTERM or SIGINT ends it.\n";

int Main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? velmod::ExitStopped : velmod::ExitUsage;
  }
  const station::StationFolder folder;
  station::Settings settings;
  try {
    settings = station::ReadSettings(folder.settings());
  } catch (const stationdb::FileError& error) {
    VelmodSay(error.what());
    return velmod::ExitFileProblem;
  }
  const auto call = aprs::NormalizeCallsign(settings.register_name);
  if (!call) {
    VelmodSay(folder.settings() + ": line 1 \"" + stationdb::Cp1252ToUtf8(settings.register_name) +
              "\" is not a valid AX.25 call sign");
    return velmod::ExitFileProblem;
  }
  std::string error;
  const auto path = aprs::ParseAddressText(settings.send_address, &error);
  if (!path) {
    VelmodSay(folder.settings() + ": line 2: " + error);
    return velmod::ExitFileProblem;
  }
  const auto engine_address = engine::EngineAddressFromEnvironment(&error);
  if (!engine_address) {
    VelmodSay(error);
    return velmod::ExitUsage;
  }
  const std::string velmo = os::ProgramFolder() + "/velmo";
  if (::access(velmo.c_str(), X_OK) != 0) {
    VelmodSay(velmo + ": " + std::strerror(errno));
    return velmod::ExitFileProblem;
  }
  const int signal_fd = os::OpenSignalFd({SIGCHLD, SIGTERM, SIGINT, SIGHUP}, &error);
  if (signal_fd < 0) {
    VelmodSay(error);
    return velmod::ExitSystemFailure;
  }
  os::VelmodDaemon daemon(*call, *path, *engine_address, velmo, folder);
  return daemon.Run(signal_fd);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    VelmodSay(error.what());
    return velmod::ExitSystemFailure;
  }
}
