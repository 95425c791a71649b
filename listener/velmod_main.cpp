// velmod: hears questions on the air through the packet engine, acknowledges
// them and starts velmo for each, one at a time. Run it in the station
// folder (the folder holding "rcommand"), typically from systemd.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "listener/listener.h"
#include "listener/monitor_link.h"
#include "platform/agw_frame.h"
#include "platform/program_path.h"
#include "server/run_files.h"
#include "server/station_folder.h"
#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"

// The daemon's own environment, which StartVelmo hands on to velmo.
extern char** environ;

namespace {

using listener::Clock;

// Upper limit of the wait between connection attempts: 1, 2, 4, 8, 16 and then 30 s instead of 32.
constexpr auto kMaxBackoff = std::chrono::seconds(30);

// strftime returns the length it wrote, or 0 when the text does not fit in 64 bytes, which gives
// an empty string.
std::string LocalTime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  return std::string(text, std::strftime(text, sizeof text, format, &local));
}

void Say(const std::string& line) {
  std::fprintf(stderr, "velmod: %s\n", stationdb::Cp1252ToUtf8(line).c_str());
}

// A variable that is set but empty counts as unset, so an empty AGWPE_PORT still gives 8000.
std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Replaces the file in one step, so velmo never reads half of it.
bool WriteAtomically(const std::string& path, const std::string& content, std::string* error) {
  // In the same folder as the target, so that rename stays within one file system and can replace
  // the file in one step.
  const std::string temp = path + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = temp + ": " + std::strerror(errno);
    return false;
  }
  // A short write counts as a failure too. errno is saved at once because the close below may
  // overwrite it.
  const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  const int write_errno = errno;
  // close stands first in the condition, so the descriptor is released even after a failed write.
  if (::close(fd) != 0 || !written) {
    *error = temp + ": " + std::strerror(written ? errno : write_errno);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// Joins the Listener's decisions to the outside world. Run feeds it frames, ticks and the end of
// velmo; the overrides below are the actions it can ask for in return. Run and these actions share
// link_ and velmo_pid_ without a lock, so they belong on one thread.
class Daemon : public listener::ListenerActions {
 public:
  // Members are initialised in the order they are declared: call_ is ready when listener_ takes
  // it, but link_ and velmo_pid_ come later, so the Listener's constructor must not call back
  // through *this.
  Daemon(std::string call, agw::AddressPath path, std::string velmo)
      : call_(std::move(call)), path_(std::move(path)), velmo_(std::move(velmo)), listener_(call_, *this) {}

  int Run();

  // Also false while there is no link. A failed send leaves link_ in place; Run drops it when
  // Receive reports the loss.
  bool SendMessage(const std::string& info) override {
    std::string error;
    if (!link_) return false;
    if (link_->Send(call_, path_, info, &error)) return true;
    Report("send failed: " + error);
    return false;
  }

  // The request file is put in place before the spawn, so velmo finds the question when it starts.
  // False means that no velmo is running for this question.
  bool StartVelmo(const listener::HeardQuestion& question) override {
    std::string error;
    if (!WriteAtomically(folder_.request(), listener::RequestFileText(question), &error)) {
      Report("cannot write the request file: " + error);
      return false;
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Run blocks its signals, and a child inherits the blocked set. With an empty set velmo can be
    // reached by the SIGTERM that StopVelmo sends.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    // "--" first: whatever the key holds, it is the key, not an option.
    std::string dashes = "--";
    std::string key = question.key;
    char* argv[] = {velmo_.data(), dashes.data(), key.data(), nullptr};
    const int rc = posix_spawn(&velmo_pid_, velmo_.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno. The pid is not dependable
    // after a failure, so it goes back to -1.
    if (rc != 0) {
      Report("cannot start " + velmo_ + ": " + std::strerror(rc));
      velmo_pid_ = -1;
      return false;
    }
    return true;
  }

  void StopVelmo(bool force) override {
    // The test matters: kill with -1 would signal every process this user may signal, and with 0
    // the daemon's own process group.
    if (velmo_pid_ > 0) ::kill(velmo_pid_, force ? SIGKILL : SIGTERM);
  }

  void Report(const std::string& line) override { Say(line); }

 private:
  void Connect(Clock::time_point now);
  void ReapVelmo(Clock::time_point now);

  std::string call_;
  agw::AddressPath path_;
  std::string velmo_;
  server::StationFolder folder_;
  listener::Listener listener_;
  std::unique_ptr<listener::MonitorLink> link_;
  // Only chooses between "listening" and "link restored" in the message.
  bool had_link_ = false;
  Clock::duration backoff_ = std::chrono::seconds(1);
  // Starts at the clock's epoch, so the first pass of Run connects without waiting.
  Clock::time_point next_connect_{};
  // -1 while no velmo is waiting to be reaped.
  pid_t velmo_pid_ = -1;
};

// Blocks the loop while Open connects and waits for the engine's answer. The next attempt is timed
// from now, taken before this one began: with a 4 s backoff, an attempt that took 3 s leaves about
// 1 s of waiting.
void Daemon::Connect(Clock::time_point now) {
  const std::string host = EnvOr("AGWPE_HOST", "127.0.0.1");
  const std::string port = EnvOr("AGWPE_PORT", "8000");
  std::string error;
  link_ = listener::MonitorLink::Open(host, port, &error);
  if (link_) {
    Say(std::string(had_link_ ? "link restored" : "listening") + " on the engine at " + host + " port " + port +
        " for messages to " + call_);
    had_link_ = true;
    backoff_ = std::chrono::seconds(1);
    return;
  }
  Say("engine not reachable (" + error + "); trying again in " +
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(backoff_).count()) + " s");
  next_connect_ = now + backoff_;
  backoff_ = std::min<Clock::duration>(backoff_ * 2, kMaxBackoff);
}

// Run calls this on each pass, not only after SIGCHLD, so it must not block: WNOHANG makes waitpid
// return 0 while velmo still runs. The pid is cleared before OnVelmoEnded, so that a StartVelmo
// called from there keeps its new pid.
void Daemon::ReapVelmo(Clock::time_point now) {
  if (velmo_pid_ <= 0) return;
  int status = 0;
  if (::waitpid(velmo_pid_, &status, WNOHANG) != velmo_pid_) return;
  velmo_pid_ = -1;
  const std::string how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                                            : "was ended by signal " + std::to_string(WTERMSIG(status));
  listener_.OnVelmoEnded(how, now);
}

int Daemon::Run() {
  sigset_t signals;
  sigemptyset(&signals);
  // Blocked signals stay pending until signal_fd is read. Left unblocked, SIGTERM, SIGINT and
  // SIGHUP would end the process at once by default.
  for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, s);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  bool stopping = false;

  // After a stop signal the loop goes on until the running velmo has ended, still handling frames
  // and ticks, but a lost link is not opened again.
  while (!stopping || listener_.velmo_running()) {
    auto now = Clock::now();
    if (!link_ && !stopping && now >= next_connect_) Connect(now);

    // poll skips an entry whose descriptor is negative, so a missing link needs no case of its
    // own.
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {link_ ? link_->fd() : -1, POLLIN, 0}};
    int timeout_ms = 1000;
    if (!link_ && !stopping) {
      // An overdue attempt gives 0, one 250 ms away gives 250, and one 30 s away gives 1000, so
      // OnTick still runs about once a second.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_connect_ - now).count();
      timeout_ms = static_cast<int>(std::clamp<long long>(wait, 0, 1000));
    }
    ::poll(fds, 2, timeout_ms);
    // Taken again because Connect and poll may have used up seconds since the start of the pass.
    now = Clock::now();

    signalfd_siginfo info{};
    // Several signals can be pending, so the descriptor is read until it is empty; it is
    // non-blocking, so the last read fails instead of waiting. SIGCHLD has done its work by waking
    // poll. Stop signals after the first are read and ignored.
    while (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGCHLD) continue;
      if (!stopping) {
        Say(std::string("stopping on ") + strsignal(static_cast<int>(info.ssi_signo)) +
            (listener_.velmo_running() ? "; letting the running velmo finish" : ""));
        stopping = true;
        listener_.Shutdown();
      }
    }
    ReapVelmo(now);

    // poll reports POLLHUP and POLLERR unasked. They lead into Receive as well, which is where a
    // lost link is noticed.
    if (link_ && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      std::string error;
      const bool alive = link_->Receive(
          [&](const std::string& raw) {
            if (const auto frame = listener::DecodeRawFrameData(raw)) {
              listener_.OnFrame(*frame, now, LocalTime("%Y-%m-%d %H:%M:%S"));
            }
          },
          &error);
      // The link is dropped only after Receive has returned: its callback runs inside the link,
      // and an answer sent from OnFrame uses link_.
      if (!alive) {
        Say("link lost (" + error + "); reconnecting");
        link_.reset();
        next_connect_ = now + std::chrono::seconds(1);
      }
    }
    listener_.OnTick(now);
  }
  Say("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs("Usage: velmod\n"
               "Run in the station folder (the folder holding rcommand). Hears APRS messages to the\n"
               "call sign of rcommand/rcsetup.txt line 1 through the packet engine at AGWPE_HOST\n"
               "(default 127.0.0.1) port AGWPE_PORT (default 8000), acknowledges them through the\n"
               "path of line 2, writes rcommand/Rcommand.txt for each question and starts the velmo\n"
               "beside this program, one question at a time. SIGTERM or SIGINT ends it.\n",
               help ? stdout : stderr);
    // Any argument prints the usage; only a request for help counts as success.
    return help ? 0 : 2;
  }
  server::StationFolder folder;
  server::Settings settings;
  try {
    settings = server::ReadSettings(folder.settings());
  } catch (const stationdb::FileError& error) {
    Say(error.what());
    return 1;
  }
  const auto call = agw::NormalizeCallsign(settings.RegisterName);
  if (!call) {
    Say(folder.settings() + ": line 1 \"" + stationdb::Cp1252ToUtf8(settings.RegisterName) +
        "\" is not a valid AX.25 call sign");
    return 1;
  }
  std::string error;
  const auto path = agw::ParseAddressText(settings.SendAddress, &error);
  if (!path) {
    Say(folder.settings() + ": line 2: " + error);
    return 1;
  }
  // Checked at the start, so that a missing velmo shows up now and not at the first question.
  const std::string velmo = platform::ProgramFolder() + "/velmo";
  if (::access(velmo.c_str(), X_OK) != 0) {
    Say(velmo + ": " + std::strerror(errno));
    return 1;
  }
  Daemon daemon(*call, *path, velmo);
  return daemon.Run();
}
