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
  // Nothing to do when standard error is gone (SIGPIPE is ignored): the
  // station goes on answering.
  std::fprintf(stderr, "velmod: %s\n", stationdb::Cp1252ToUtf8(line).c_str());
}

VelmodDaemon::VelmodDaemon(station::StationIdentity identity, engine::EngineAddress address,
                           std::string velmo_program, station::StationFolder folder, velmod::ListenerLimits limits)
    : identity_(std::move(identity)),
      folder_(std::move(folder)),
      monitor_(std::move(address), identity_.call, VelmodSay),
      velmo_(std::move(velmo_program)),
      listener_(identity_.call, *this, limits) {}

bool VelmodDaemon::SendMessage(const std::string& info) {
  if (!monitor_.connected()) return false;
  std::string error;
  if (monitor_.Send(identity_.call, identity_.path, info, &error)) return true;
  Report("send failed: " + error);
  return false;
}

bool VelmodDaemon::PrepareRequest(velmod::QuestionId id, const station::HeardQuestion& question) {
  try {
    auto request = std::make_unique<stationdb::ReplacementFile>(folder_.request());
    request->Append(station::RequestFileText(question));
    prepared_[id] = std::move(request);
    return true;
  } catch (const stationdb::FileError& error) {
    Report(std::string("cannot write the request file: ") + error.what());
    return false;
  }
}

bool VelmodDaemon::StartVelmo(velmod::QuestionId id, const station::HeardQuestion& question) {
  const auto prepared = prepared_.find(id);
  if (prepared == prepared_.end()) return false;
  const auto request = std::move(prepared->second);
  prepared_.erase(prepared);
  try {
    request->Commit();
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

void VelmodDaemon::ReloadSettings() {
  std::string error;
  auto identity = station::ReadStationIdentity(folder_, &error);
  if (identity && station::IsPlaceholderCall(identity->call)) {
    error = folder_.settings() + ": line 1 is the placeholder call sign " + identity->call;
    identity.reset();
  }
  if (!identity) {
    Report("SIGHUP: settings not changed, still " + identity_.call + " via " + identity_.path_text + ": " + error);
    return;
  }
  if (*identity == identity_) {
    Report("SIGHUP: settings read again, nothing changed");
    return;
  }
  Report("SIGHUP: settings changed: call sign " + identity_.call + " -> " + identity->call + ", path " +
         identity_.path_text + " -> " + identity->path_text);
  identity_ = std::move(*identity);
  listener_.SetStationCall(identity_.call);
}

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
      if (signal_number == SIGHUP) {
        ReloadSettings();
        continue;
      }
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
