/*
 * One loop in Run waits on the signal descriptor and the engine link, then works in a fixed order:
 * signals, an ended velmo, received frames, the listener's tick, the status board. The listener
 * decides and calls back through the ListenerActions methods here, which send messages, write
 * request files and start or stop velmo. A question must pass through PrepareRequest before
 * StartVelmo can use it. The status page's handler shares board_ with the loop, and both sides
 * take board_mutex_ for it.
 */
#include "os/velmod_daemon.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "aprs/aprs_message.h"
#include "aprs/ax25_frame.h"
#include "os/signal_fd.h"
#include "os/system_clock.h"
#include "station/request_file.h"
#include "station/text_file.h"
#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"
#include "stationdb/replacement_file.h"
#include "velmod/exit_status.h"
#include "velmod/status_page.h"

namespace os {

void VelmodSay(const std::string& line) {
  // Nothing to do when standard error is gone (SIGPIPE is ignored): the
  // station goes on answering.
  std::fprintf(stderr, "velmod: %s\n", stationdb::Cp1252ToUtf8(line).c_str());
}

// identity_ is declared before monitor_ and listener_ because both are built from its call sign. A
// history or log that cannot be read is reported and does not stop the start.
VelmodDaemon::VelmodDaemon(station::StationIdentity identity, engine::EngineAddress address,
                           std::string velmo_program, station::StationFolder folder, velmod::ListenerLimits limits)
    : identity_(std::move(identity)),
      folder_(std::move(folder)),
      monitor_(std::move(address), identity_.call, VelmodSay),
      velmo_(std::move(velmo_program)),
      listener_(identity_.call, *this, limits) {
  const auto now = std::chrono::system_clock::now();
  try {
    board_.Load(station::ReadSmallFile(folder_.velmod_history()), now);
    board_.SetLogTotal(station::CountLines(folder_.log()));
  } catch (const stationdb::FileError& error) {
    Report(std::string("status page: ") + error.what());
  }
  board_.SetStation(identity_.call, identity_.path_text);
}

namespace {

// Moments on the page and in the request file: local time, windows-1252.
constexpr char kTimeFormat[] = "%Y-%m-%d %H:%M:%S";

std::string LocalText(velmod::WallTime at) { return LocalTimeText(kTimeFormat, at); }

velmod::WallTime LocalMidnight(velmod::WallTime now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // -1 lets mktime work out whether summer time held at midnight. Keeping the flag of the present
  // moment would put the result an hour off on a day when the clocks change.
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace

bool VelmodDaemon::ServeStatusPage(const HttpSetting& http, std::string* error) {
  return status_server_.Start(
      http.address, http.port,
      [this](const std::string& path, std::string* body, std::string* type) {
        velmod::StatusSnapshot snapshot;
        {
          // The lock covers only the copy into snapshot. The page is built from that copy
          // afterwards, so the loop does not wait for the formatting.
          std::lock_guard<std::mutex> lock(board_mutex_);
          const auto now = std::chrono::system_clock::now();
          snapshot = board_.Snapshot(now, LocalMidnight(now));
        }
        if (path == "/") {
          *body = velmod::StatusHtml(snapshot, LocalText);
          *type = "text/html; charset=utf-8";
        } else if (path == "/status.json") {
          *body = velmod::StatusJson(snapshot, LocalText);
          *type = "application/json";
        } else if (path == "/metrics") {
          *body = velmod::StatusMetrics(snapshot);
          *type = "text/plain; version=0.0.4; charset=utf-8";
        } else {
          return false;
        }
        return true;
      },
      error);
}

// The log is read before board_mutex_ is taken, so that a page request does not wait for that
// reading. The switch then records the event under the lock.
void VelmodDaemon::OnEvent(const velmod::ListenerEvent& event) {
  using Kind = velmod::ListenerEvent::Kind;
  const auto now = std::chrono::system_clock::now();
  std::string reply;
  std::uint64_t log_lines = 0;
  // The comparison needs the exact words VelmoProcess::Reap builds for exit status 0. Rewording
  // them there would make successful answers count as Failed here.
  const bool answered = event.kind == Kind::Ended && event.detail == "ended with status 0";
  if (event.kind == Kind::Ended) {
    try {
      // velmo logged its answer last: after the asking station, padded to nine.
      const std::string line = station::LastLine(folder_.log());
      const std::string who = " " + aprs::PaddedAddressee(event.sender);
      // With sender N0CALL, who is a blank, the call and three padding blanks, 10 characters in
      // all; the reply is whatever follows them in the line. When who is not found, the reply
      // stays empty but the event still counts as Answered.
      if (const auto at = line.find(who); answered && at != std::string::npos) reply = line.substr(at + who.size());
      log_lines = station::CountLines(folder_.log());
    } catch (const stationdb::FileError& error) {
      Report(std::string("status page: ") + error.what());
    }
  }
  std::lock_guard<std::mutex> lock(board_mutex_);
  switch (event.kind) {
    case Kind::Taken:
      board_.QuestionTaken(now);
      break;
    case Kind::Repeat:
      board_.AddEvent({now, velmod::EventKind::Repeat, event.sender, event.heard, ""});
      break;
    case Kind::NotTaken:
      board_.AddEvent({now, velmod::EventKind::NotTaken, event.sender, event.heard, event.detail});
      break;
    case Kind::Stopped:
      board_.AddEvent({now, velmod::EventKind::Stopped, event.sender, event.heard, ""});
      break;
    case Kind::Ended:
      board_.SetLogTotal(log_lines);
      board_.AddEvent({now, answered ? velmod::EventKind::Answered : velmod::EventKind::Failed, event.sender,
                       event.heard, answered ? reply : event.detail});
      break;
  }
  // Of these events only Taken calls QuestionTaken, so the file is rewritten just then.
  if (event.kind == Kind::Taken) SaveHistory();
}

void VelmodDaemon::SaveHistory() {
  // (board_mutex_ is held.)
  try {
    stationdb::ReplaceFileContent(folder_.velmod_history(), board_.Serialize());
  } catch (const stationdb::FileError& error) {
    Report(std::string("status page: cannot save the history: ") + error.what());
  }
}

void VelmodDaemon::UpdateBoard() {
  std::lock_guard<std::mutex> lock(board_mutex_);
  // LinkUp is called only on the change from down to up, which board_link_up_ remembers; otherwise
  // each pass would report a fresh link. LinkDown is repeated on each pass, so the board follows
  // the monitor's latest problem text.
  if (monitor_.connected() && !board_link_up_) board_.LinkUp(std::chrono::system_clock::now());
  if (!monitor_.connected()) board_.LinkDown(monitor_.problem());
  board_link_up_ = monitor_.connected();
  board_.SetWork(listener_.answering(), listener_.queued());
  board_.SetStation(identity_.call, identity_.path_text);
}

// A missing link gives false without a line in the log, while a send that fails on an existing
// link is reported.
bool VelmodDaemon::SendMessage(const std::string& info) {
  if (!monitor_.connected()) return false;
  std::string error;
  if (monitor_.Send(identity_.call, identity_.path, info, &error)) return true;
  Report("send failed: " + error);
  return false;
}

// The text goes into a ReplacementFile that is held in prepared_ without a Commit; StartVelmo
// commits it when this question's turn comes. Preparing the same id again drops the earlier one.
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
  // The entry is removed before anything can fail, so a prepared request serves one attempt. After
  // a false return the question must be prepared again.
  prepared_.erase(prepared);
  try {
    // The commit has to come before the start: velmo may look for its request file as soon as it
    // runs.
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

// The new identity is checked completely before identity_ is touched, so each early return leaves
// the old settings in force.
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
  // This comes after the report, which needs the old and the new values side by side.
  identity_ = std::move(*identity);
  listener_.SetStationCall(identity_.call);
}

int VelmodDaemon::Run(int signal_fd) {
  bool stopping = false;
  // After a stop signal the loop goes on only while a velmo is running, so that its end is still
  // reaped and passed to the listener. No new connection is tried in that time.
  while (!stopping || listener_.velmo_running()) {
    auto now = std::chrono::steady_clock::now();
    if (!stopping) monitor_.ConnectWhenDue(now);

    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {monitor_.fd(), POLLIN, 0}};
    int timeout_ms = 1000;
    if (!monitor_.connected() && !stopping) {
      // The wait ends when the next connection attempt is due, but within a second so that OnTick
      // keeps running. A count of 250 waits 250 ms, 5000 waits 1000, and an overdue -30 becomes 0,
      // since poll takes a negative time as no limit.
      timeout_ms = static_cast<int>(std::clamp<long long>(monitor_.TimeUntilDue(now).count(), 0, 1000));
    }
    if (::poll(fds, 2, timeout_ms) < 0 && errno != EINTR) {
      VelmodSay(std::string("cannot wait for events: ") + std::strerror(errno));
      return velmod::ExitSystemFailure;
    }
    // The clock is read again because poll may have waited up to a second, and the steps below
    // need the time after the wait.
    now = std::chrono::steady_clock::now();

    // One wake-up can stand for several signals, so they are read until ReadSignal gives 0.
    for (int signal_number; (signal_number = ReadSignal(signal_fd)) != 0;) {
      if (signal_number < 0) {
        VelmodSay(std::string("cannot read signals: ") + std::strerror(errno));
        return velmod::ExitSystemFailure;
      }
      // SIGCHLD needs no work here: it has ended the wait, and Reap is called below on each pass.
      // Once stopping is set, further signals are read and dropped, so Shutdown runs once.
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

    // A hang-up or error also goes to Receive, so that the monitor can find the broken link by
    // reading. Left alone, the condition would make each following poll return at once.
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      monitor_.Receive(
          [&](const std::string& raw) {
            if (const auto frame = aprs::DecodeRawFrameData(raw)) {
              listener_.OnFrame(*frame, now, LocalTimeText(kTimeFormat));
            }
          },
          now);
    }
    listener_.OnTick(now);
    UpdateBoard();
  }
  VelmodSay("stopped");
  return velmod::ExitStopped;
}

}  // namespace os
