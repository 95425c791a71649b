// velmod: hears questions on the air through the packet engine, a TNC or
// APRS-IS, acknowledges the ones it takes on and answers each with velmo's
// lookup, reply and log code, in its own process. Run it in the station
// folder (the folder holding "rcommand"), typically from systemd.
//
// This file checks the settings and the environment, takes the station
// folder's lock, and wires the daemon (velmod/daemon/velmod_daemon.h) to
// the operating system's Env (os/posix_env.h: the loop, the signals, the
// thread for work aside) and the options; the decisions live in
// velmod/questions/listener.h, velmod/air/answer_scheduler.h and velmod/answers/answer_out.h.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/host_port.h"
#include "os/file_lock.h"
#include "os/posix_env.h"
#include "os/program_path.h"
#include "os/signal_fd.h"
#include "station_folder/station_folder.h"
#include "station_folder/station_identity.h"
#include "station_folder/text_file.h"
#include "velmod/core/exit_status.h"
#include "velmod/page/status_problems.h"
#include "velmod/check/check_run.h"
#include "velmod/settings/setting_names.h"
#include "velmod/check/station_check.h"
#include "velmod/daemon/velmod_daemon.h"
#include "velmod/daemon/velmod_log.h"
#include "velmod/settings/velmod_options.h"

namespace {

using velmod_runtime::VelmodSay;
using velmod_runtime::VelmodSayUtf8;

constexpr char kUsage[] =
    "Usage: velmod [--check [--unit=FILE]]\n"
    "Run in the station folder (the folder holding rcommand). Hears APRS messages to the\n"
    "call sign of rcommand/rcsetup.txt line 1 through the packet engine at AGWPE_HOST\n"
    "(default 127.0.0.1) port AGWPE_PORT (default 8000), acknowledges the questions it takes\n"
    "on through the path of line 2, and answers each from rcommand/qth.dat as velmo does,\n"
    "senders served in turn, logging it in rcommand/qthserv.txt.\n"
    "With VELMOD_APRSIS it also hears questions from APRS-IS, logged in as that call sign,\n"
    "and answers each over the link it came on.\n"
    "\n";
// Then the settings (velmod_runtime::SettingsHelp), then this.
constexpr char kUsageEnd[] =
    "--check: checks the station as the service would start it (the settings, the callbook,\n"
    "the lists, what velmod writes, each link reached), one line each; status 0 when all hold.\n"
    "Run as root (sudo velmod --check), or outside a station folder of one's own, it checks the\n"
    "installed service's station as velmod.service runs it: its folder, as its user, with the\n"
    "settings of velmod.conf read as systemd reads them. --unit=FILE names another unit.\n"
    "SIGHUP reads rcommand/rcsetup.txt again (the environment is read at the start only);\n"
    "SIGTERM or SIGINT ends it.\n";

// The station folder's lock; the message names the velmod that holds it.
base::Result<os::FileLock> LockStationFolder(const station_folder::StationFolder& folder) {
  os::FileLock::Busy busy;
  auto lock = os::FileLock::Take(folder.velmod_lock(), &busy);
  if (!lock) return lock.error();
  if (!*lock) {
    return base::Error("the station folder is in use by velmod process " + std::to_string(busy.holder) +
                       " (it holds " + folder.velmod_lock() + "); one velmod per station folder");
  }
  return std::move(**lock);
}

// The status page, when asked for. Answering questions matters more than the
// page: without it, velmod goes on.
void ServeStatusPage(velmod_runtime::VelmodDaemon& daemon, const velmod_runtime::HttpSetting& http) {
  if (!http.enabled) return;
  if (const auto serving = daemon.ServeStatusPage(http); !serving) {
    VelmodSay(serving.error().message() + "; going on without the status page");
    return;
  }
  VelmodSay("status page on http://" + base::JoinHostPort(http.address, std::to_string(http.port)) + "/");
}

int Main(int argc, char** argv) {
  // The request log's dates and times in the host's formats, as velmo writes them.
  std::setlocale(LC_TIME, "");
  // A closed standard output or error (a pipe whose reader left) must not
  // stop the station: writes to it fail quietly instead.
  ::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails (EFBIG) and is reported as any
  // failed write, instead of ending the station.
  ::signal(SIGXFSZ, SIG_IGN);
  const auto options = velmod_runtime::ParseVelmodOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                          base::ProcessEnvironment);
  if (!options) {
    // The message names what is wrong and where to look; help only when asked.
    VelmodSayUtf8(options.error().message() +
                  (argc > 1 ? "" : "; velmod --check names where it is set, velmod --help every setting"));
    return velmod::ExitUsage;
  }
  // The passcode is velmod's alone: nothing else needs the secret in its
  // environment.
  ::unsetenv("VELMOD_APRSIS_PASSCODE");
  if (options->action == velmod_runtime::VelmodOptions::Action::Help) {
    std::fputs((kUsage + velmod_runtime::SettingsHelp() + kUsageEnd).c_str(), stdout);
    return velmod::ExitStopped;
  }
  if (options->action == velmod_runtime::VelmodOptions::Action::Version) {
    std::printf("velmod %s\n", VELMO_VERSION);
    return velmod::ExitStopped;
  }

  if (options->action == velmod_runtime::VelmodOptions::Action::Check) {
    // As `sshd -t`: one line per thing checked, status 0 when all hold.
    return velmod_runtime::RunStationCheck(options->unit, VELMO_VERSION, stdout);
  }

  std::vector<std::string> names;
  for (char** entry = environ; *entry; ++entry) names.emplace_back(*entry, std::strcspn(*entry, "="));
  const station_folder::StationFolder folder;
  // A misspelt setting does nothing: said before anything else.
  const auto unknown_settings = velmod_runtime::UnknownSettingNotes(names);
  for (const auto& note : unknown_settings) VelmodSay(note);

  if (struct stat rcommand{}; ::stat("rcommand", &rcommand) != 0 || !S_ISDIR(rcommand.st_mode)) {
    // Not a station folder at all: say what one is and how to get to it.
    char here[4096];
    VelmodSay(std::string("no station folder here (") + (::getcwd(here, sizeof here) ? here : ".") +
              "): velmod looked for ./rcommand/rcsetup.txt. A station folder holds rcommand/ with rcsetup.txt "
              "(the settings) and qth.dat (the callbook); start velmod in it (cd /var/lib/velmo, as the "
              "packaged service does), or make one as README's \"Setting up a station\" shows");
    return velmod::ExitFileProblem;
  }
  auto identity = station_folder::ReadStationIdentity(folder);
  if (!identity) {
    VelmodSay(identity.error().message());
    return velmod::ExitFileProblem;
  }
  if (const auto note = velmod_runtime::DestinationNote(station_folder::ShownPath(folder.settings()), identity->path);
      !note.empty()) {
    VelmodSay(note);
  }
  const auto lock = LockStationFolder(folder);
  if (!lock) {
    VelmodSay(lock.error().message());
    return velmod::ExitFolderInUse;
  }
  const auto signals = os::OpenSignalFd({SIGTERM, SIGINT, SIGHUP});
  if (!signals) {
    VelmodSay(signals.error().message());
    return velmod::ExitSystemFailure;
  }
  os::PosixEnv env(signals->get());
  env.set_log(VelmodSay);
  // The client table is data shipped with the programs: ../share/velmo
  // beside their folder, installed or in the build tree.
  auto settings = *options;
  settings.client_table = os::ProgramFolder() + "/../share/velmo/clients.txt";
  velmod_runtime::VelmodDaemon daemon(env, std::move(*identity), settings, folder, lock->identity());
  daemon.SetProblems("unknown settings", velmod::UnknownSettingProblems(unknown_settings));
  ServeStatusPage(daemon, options->http);
  return daemon.Run();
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
