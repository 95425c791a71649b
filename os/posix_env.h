// The Env of a running velmod: one poll(2) loop over every descriptor
// (the links, velmo's stream, the signalfd, name lookups finishing in
// their threads, work done aside in a thread of its own, an address
// listened on and the connections taken there), timers, child
// processes with a stream handed over, and the turn times for the status
// page.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/unique_fd.h"
#include "env/env.h"
#include "env/timer_queue.h"
#include "env/turn_stats.h"
#include "os/fd_stream.h"
#include "os/posix_file_system.h"
#include "os/tcp_dialer.h"

namespace os {

class PosixEnv : public env::Env, public DescriptorWatch {
 public:
  // signal_fd: a signalfd for the signals velmod handles (OpenSignalFd), or
  // -1; lookup: how host names are looked up.
  explicit PosixEnv(int signal_fd, NameLookup lookup = SystemNameLookup);
  ~PosixEnv() override;

  env::SteadyTime Now() const override { return std::chrono::steady_clock::now(); }
  env::WallTime WallNow() const override { return std::chrono::system_clock::now(); }
  env::FileSystem& files() override { return files_; }
  void Log(const std::string& line) override {
    if (log_) log_(line);
  }
  // Where Log's lines go (the program's log).
  void set_log(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  TimerId After(env::Duration delay, Callback callback) override;
  void Cancel(TimerId id) override { timers_.Cancel(id); }
  std::unique_ptr<env::Attempt> ConnectTcp(const std::string& host, const std::string& port, env::Duration timeout,
                                           Connected done) override;
  base::Result<std::unique_ptr<env::Listener>> ListenTcp(const std::string& address, int port) override;
  std::uint64_t DescriptorLimit() const override;
  base::Result<std::unique_ptr<env::Stream>> OpenSerial(const std::string& device, int baud) override;
  base::Result<env::StartedProcess> StartProcess(const env::ChildLaunch& launch) override;
  void Aside(Callback work, Callback done) override;
  void OnSignal(std::function<void(const env::Signal&)> on_signal) override { on_signal_ = std::move(on_signal); }
  base::Status RunOnce(const Callback& after_turn) override;
  env::TurnStats turn_stats() const override { return turns_.Stats(Now()); }

  void Set(int fd, std::function<void()> on_readable, std::function<void()> on_writable) override;
  void WantWrite(int fd, bool want) override;

 private:
  PosixFileSystem files_;
  std::function<void(const std::string&)> log_;
  struct Watched {
    std::function<void()> on_readable, on_writable;
    bool want_write = false;
  };
  class Mailbox;
  class Worker;
  void ReadSignals();

  int signal_fd_;
  NameLookup lookup_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<Worker> worker_;  // started at the first piece of work aside
  std::map<int, Watched> watched_;
  env::TimerQueue timers_;
  std::function<void(const env::Signal&)> on_signal_;
  env::TurnRecorder turns_;
};

}  // namespace os
