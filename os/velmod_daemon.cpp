#include "os/velmod_daemon.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "aprs/ax25_frame.h"
#include "os/signal_fd.h"
#include "os/system_clock.h"
#include "station/request_file.h"
#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"
#include "stationdb/replacement_file.h"
#include "velmod/exit_status.h"

namespace os {

void VelmodSay(const std::string& line) {
  std::fprintf(stderr, "velmod: %s\n", stationdb::Cp1252ToUtf8(line).c_str());
}

VelmodDaemon::VelmodDaemon(std::string call, aprs::AddressPath path, engine::EngineAddress address,
                           std::string velmo_program, station::StationFolder folder)
    : call_(std::move(call)),
      path_(std::move(path)),
      folder_(std::move(folder)),
      monitor_(std::move(address), call_, VelmodSay),
      velmo_(std::move(velmo_program)),
      listener_(call_, *this) {}

bool VelmodDaemon::SendMessage(const std::string& info) {
  if (!monitor_.connected()) return false;
  std::string error;
  if (monitor_.Send(call_, path_, info, &error)) return true;
  Report("send failed: " + error);
  return false;
}

bool VelmodDaemon::StartVelmo(const station::HeardQuestion& question) {
  try {
    stationdb::ReplaceFileContent(folder_.request(), station::RequestFileText(question));
  } catch (const stationdb::FileError& error) {
    Report(std::string("cannot write the request file: ") + error.what());
    return false;
  }
  std::string error;
  if (!velmo_.Start(question.key, &error)) {
    Report(error);
    return false;
  }
  return true;
}

void VelmodDaemon::StopVelmo(bool force) { velmo_.Stop(force); }

int VelmodDaemon::Run(int signal_fd) {
  bool stopping = false;
  while (!stopping || listener_.velmo_running()) {
    auto now = std::chrono::steady_clock::now();
    if (!stopping) monitor_.ConnectWhenDue(now);

    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {monitor_.fd(), POLLIN, 0}};
    int timeout_ms = 1000;
    if (!monitor_.connected() && !stopping) {
      timeout_ms = static_cast<int>(std::clamp<long long>(monitor_.TimeUntilDue(now).count(), 0, 1000));
    }
    if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) {
      VelmodSay(std::string("cannot wait for events: ") + std::strerror(errno));
      return velmod::ExitSystemFailure;
    }
    now = std::chrono::steady_clock::now();

    for (int signal_number; (signal_number = ReadSignal(signal_fd)) != 0;) {
      if (signal_number < 0) {
        VelmodSay(std::string("cannot read signals: ") + std::strerror(errno));
        return velmod::ExitSystemFailure;
      }
      if (signal_number == SIGCHLD || stopping) continue;
      VelmodSay(std::string("stopping on ") + strsignal(signal_number) +
                (listener_.velmo_running() ? "; letting the running velmo finish" : ""));
      stopping = true;
      listener_.Shutdown();
    }
    std::string how;
    if (velmo_.Reap(&how)) listener_.OnVelmoEnded(how, now);

    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      monitor_.Receive(
          [&](const std::string& raw) {
            if (const auto frame = aprs::DecodeRawFrameData(raw)) {
              listener_.OnFrame(*frame, now, LocalTimeText("%Y-%m-%d %H:%M:%S"));
            }
          },
          now);
    }
    listener_.OnTick(now);
  }
  VelmodSay("stopped");
  return velmod::ExitStopped;
}

}  // namespace os
