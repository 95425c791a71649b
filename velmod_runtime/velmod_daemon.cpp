#include "velmod_runtime/velmod_daemon.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/signal_fd.h"
#include "velmod/exit_status.h"
#include "velmod_runtime/status_routes.h"
#include "velmod_runtime/velmod_log.h"

namespace velmod_runtime {

VelmodDaemon::VelmodDaemon(station_folder::StationIdentity identity, const VelmodOptions& options,
                           std::string velmo_program, station_folder::StationFolder folder, const os::FileLock& lock)
    : identity_(std::move(identity)),
      folder_(std::move(folder)),
      lock_(lock),
      settings_watch_(folder_.settings()),
      engine_(options.engine, identity_.call_sign, VelmodSay),
      runner_(std::move(velmo_program), folder_),
      listener_(identity_.call_sign, *this, options.limits),
      recorder_(folder_, VelmodSay) {
  recorder_.Update(identity_, engine_.status(), "", 0, "");
}

void VelmodDaemon::Report(const std::string& line) { VelmodSay(line); }

base::Status VelmodDaemon::ServeStatusPage(const HttpSetting& http) {
  return status_server_.Start("the status page", http.address, http.port, StatusPaths(),
                              [this](const std::string& path) { return RenderStatusPath(path, recorder_.Snapshot()); });
}

void VelmodDaemon::ReloadSettings(const char* cause) {
  auto identity = station_folder::ReadStationIdentity(folder_);
  if (!identity) {
    const std::string why = "the settings are not valid: " + identity.error().message();
    if (listener_.paused_because() != why) {
      Report(std::string(cause) + ": no questions are taken (nor acknowledged) until the settings are valid; " +
             why);
    }
    listener_.PauseTaking(why);
    return;
  }
  const bool was_paused = !listener_.paused_because().empty();
  listener_.ResumeTaking();
  if (*identity == identity_) {
    Report(std::string(cause) + ": settings read again, nothing changed" +
           (was_paused ? "; questions are taken again" : ""));
    return;
  }
  Report(std::string(cause) + ": settings changed: call sign " + identity_.call_sign + " -> " + identity->call_sign +
         ", path " + identity_.path_text + " -> " + identity->path_text);
  identity_ = std::move(*identity);
  listener_.SetStationCallSign(identity_.call_sign);
  engine_.SetListeningFor(identity_.call_sign);
}

bool VelmodDaemon::HandleSignals(int signal_fd, bool* stopping) {
  for (;;) {
    const auto received = os::ReadSignal(signal_fd);
    if (!received) {
      VelmodSay(received.error().message());
      return false;
    }
    if (!*received) return true;
    const int number = (*received)->number;
    if (number == SIGCHLD || *stopping) continue;
    // SIGHUP sent by someone (kill, systemctl reload) reads the settings; the
    // kernel's, for a terminal that hung up (a closed SSH session), ends a
    // velmod run in the foreground as SIGTERM would.
    const bool hang_up = number == SIGHUP && (*received)->code == SI_KERNEL;
    if (number == SIGHUP && !hang_up) {
      ReloadSettings("SIGHUP");
      continue;
    }
    VelmodSay(std::string("stopping on ") + (hang_up ? "the terminal's hang-up" : strsignal(number)) +
              (listener_.velmo_running() ? "; letting the running velmo finish" : ""));
    *stopping = true;
    listener_.Shutdown();
  }
}

int VelmodDaemon::Run(int signal_fd) {
  bool stopping = false;
  int status = velmod::ExitStopped;
  while (!stopping || listener_.velmo_running()) {
    auto now = std::chrono::steady_clock::now();
    if (!stopping) engine_.ConnectWhenDue(now);

    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {engine_.fd(), POLLIN, 0}};
    int timeout_ms = 1000;
    if (engine_.fd() < 0 && !stopping) {
      timeout_ms = static_cast<int>(std::clamp<long long>(engine_.TimeUntilDue(now).count(), 0, 1000));
    }
    if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) {
      VelmodSay(std::string("cannot wait for events: ") + std::strerror(errno));
      return velmod::ExitSystemFailure;
    }
    now = std::chrono::steady_clock::now();

    if (!HandleSignals(signal_fd, &stopping)) return velmod::ExitSystemFailure;
    if (!stopping && !lock_.StillAt(folder_.velmod_lock())) {
      // Another velmod may lock the new folder; this one must not answer
      // from files it no longer holds.
      VelmodSay(folder_.velmod_lock() + " is no longer the file velmod locked: the station folder was renamed or "
                "replaced; stopping" + std::string(listener_.velmo_running() ? "; letting the running velmo finish" : ""));
      stopping = true;
      status = velmod::ExitFolderChanged;
      listener_.Shutdown();
    }
    if (settings_watch_.Changed()) ReloadSettings("the settings file changed");
    listener_.SetEngineUp(engine_.status().up, now);
    if (const auto ending = runner_.Reap()) listener_.OnVelmoEnded(*ending, now);
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      engine_.Receive([&](const aprs::Ax25Frame& frame) { listener_.OnFrame(frame, now, VelmodTimeText(std::chrono::system_clock::now())); },
                      now);
    }
    listener_.OnTick(now);
    recorder_.Update(identity_, engine_.status(), listener_.answering(), listener_.queued(),
                     listener_.paused_because());
  }
  VelmodSay("stopped");
  return status;
}

}  // namespace velmod_runtime
