/*
 * Drives everything from one thread: RunOnce polls the descriptors in watched_, calls back those
 * that are ready, runs the timers that are due and then the caller's after_turn. Set and WantWrite
 * decide what the next poll waits for. Work finished in other threads comes in through the
 * Mailbox, whose eventfd is itself a watched descriptor, so the posted functions run on the loop's
 * thread. The Worker uses the same way back: it runs a piece in its own thread and posts the
 * piece's end.
 */
#include "os/posix_env.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "os/child_process.h"
#include "os/serial_port.h"
#include "os/signal_fd.h"
#include "os/tcp_listener.h"

namespace os {
namespace {

constexpr auto kLongestWait = std::chrono::seconds(1);

class ChildProcessHandle : public env::Process {
 public:
  std::optional<env::ChildExit> Reap() override {
    const auto exit = child.Reap();
    if (!exit) return std::nullopt;
    return env::ChildExit{exit->signalled, exit->code};
  }
  void Stop(bool force) override { child.Stop(force); }
  ~ChildProcessHandle() override {
    // A child still running when velmod goes is stopped and not left behind.
    if (child.running()) child.Stop(true);
  }
  ChildProcess child;
};

}  // namespace

// Work posted by lookup threads; an eventfd wakes the loop. Shared, so a
// thread that finishes after the Env went still has somewhere to post.
class PosixEnv::Mailbox : public LoopMailbox {
 public:
  // Non-blocking, so that Take with nothing posted returns instead of holding the loop. A failed
  // eventfd shows as a negative fd(), which the PosixEnv constructor checks.
  Mailbox() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  void Post(std::function<void()> work) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_.push_back(std::move(work));
    }
    // Written after the work is queued, so a loop that wakes finds it. The eventfd adds up: three
    // posts before a wake make a count of 3, which a single read clears.
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
  }
  std::vector<std::function<void()>> Take() {
    // The count is cleared before the work is taken. A Post between the two leaves the eventfd
    // readable and costs at most one empty Take; the other way round, its wake could be lost while
    // its work stayed queued.
    std::uint64_t count;
    (void)!::read(wake_.get(), &count, sizeof count);
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(work_, {});
  }
  int fd() const { return wake_.get(); }

 private:
  base::UniqueFd wake_;
  std::mutex mutex_;
  std::vector<std::function<void()>> work_;
};

// One thread for the work done aside, piece by piece in order; each
// piece's end posted to the loop. A piece under way when the Env goes is
// finished, those behind it are dropped.
class PosixEnv::Worker {
 public:
  explicit Worker(std::shared_ptr<Mailbox> mailbox) : mailbox_(std::move(mailbox)), thread_([this] { Serve(); }) {}
  // Blocks until the piece under way is finished. The flag is set under the mutex, so Serve cannot
  // miss it between testing its condition and going to sleep.
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void Add(Callback work, Callback done) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pieces_.emplace_back(std::move(work), std::move(done));
    }
    wake_.notify_one();
  }

 private:
  void Serve() {
    for (;;) {
      std::pair<Callback, Callback> piece;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !pieces_.empty(); });
        // Tested before the queue is looked at, which is what drops the pieces still waiting.
        if (stopping_) return;
        piece = std::move(pieces_.front());
        pieces_.pop_front();
      }
      // Run without the mutex, so that Add does not hold up the loop for as long as a piece takes.
      piece.first();
      mailbox_->Post(std::move(piece.second));
    }
  }

  std::shared_ptr<Mailbox> mailbox_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<Callback, Callback>> pieces_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

PosixEnv::PosixEnv(int signal_fd, NameLookup lookup)
    : signal_fd_(signal_fd), lookup_(std::move(lookup)), mailbox_(std::make_shared<Mailbox>()) {
  if (mailbox_->fd() < 0) throw std::runtime_error(std::string("cannot make an eventfd: ") + std::strerror(errno));
  Set(mailbox_->fd(), [this] {
    for (auto& work : mailbox_->Take()) work();
  }, nullptr);
  if (signal_fd_ >= 0) Set(signal_fd_, [this] { ReadSignals(); }, nullptr);
}

// Defined here because deleting worker_ needs the whole Worker type. The last piece may still post
// its end while the Worker is joined, but no loop is left to run it.
PosixEnv::~PosixEnv() = default;

void PosixEnv::Aside(Callback work, Callback done) {
  if (!worker_) worker_ = std::make_unique<Worker>(mailbox_);
  worker_->Add(std::move(work), std::move(done));
}

env::Env::TimerId PosixEnv::After(env::Duration delay, Callback callback) {
  return timers_.Add(Now() + std::max(delay, env::Duration::zero()), std::move(callback));
}

std::unique_ptr<env::Attempt> PosixEnv::ConnectTcp(const std::string& host, const std::string& port,
                                                   env::Duration timeout, Connected done) {
  return DialTcp(host, port, timeout, std::move(done), *this, *this, mailbox_, lookup_);
}

base::Result<std::unique_ptr<env::Listener>> PosixEnv::ListenTcp(const std::string& address, int port) {
  return os::ListenTcp(address, port, *this);
}

std::uint64_t PosixEnv::DescriptorLimit() const { return os::DescriptorLimit(); }

base::Result<std::unique_ptr<env::Stream>> PosixEnv::OpenSerial(const std::string& device, int baud) {
  auto fd = OpenSerialPort(device, baud);
  if (!fd) return fd.error();
  return std::unique_ptr<env::Stream>(std::make_unique<FdStream>(std::move(*fd), *this));
}

base::Result<env::StartedProcess> PosixEnv::StartProcess(const env::ChildLaunch& launch) {
  env::StartedProcess started;
  // Our copy of the child's end closes on return. Kept open, it would hide the child's exit from
  // our end of the stream.
  base::UniqueFd child_end;
  if (launch.handed_fd >= 0) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      return base::Error("cannot start " + launch.program + ": no socket pair: " + std::strerror(errno));
    }
    // The original of the child's end closes with this block; just its duplicate is handed on.
    // With handed_fd 3 that duplicate is 4 or higher.
    base::UniqueFd ours(ends[0]), theirs(ends[1]);
    // Above the number it is handed on as, so that dup2 always makes a new
    // descriptor without close-on-exec.
    child_end.reset(::fcntl(theirs.get(), F_DUPFD_CLOEXEC, launch.handed_fd + 1));
    if (!child_end.valid()) return base::Error("cannot start " + launch.program + ": " + std::strerror(errno));
    started.stream = std::make_unique<FdStream>(std::move(ours), *this);
  }
  auto handle = std::make_unique<ChildProcessHandle>();
  if (auto run = handle->child.Start(launch.program, launch.arguments, launch.environment,
                                     {child_end.get(), launch.handed_fd});
      !run) {
    return run.error();
  }
  started.process = std::move(handle);
  return started;
}

// Signals beyond the sixteenth leave the descriptor readable, so the next poll returns at once and
// goes on with them.
void PosixEnv::ReadSignals() {
  // A few at a time: a storm of signals cannot hold the loop.
  for (int i = 0; i < 16; ++i) {
    const auto received = ReadSignal(signal_fd_);
    if (!received || !*received) return;
    if (on_signal_) on_signal_({(*received)->number, (*received)->code == SI_KERNEL});
  }
}

// Replaces both callbacks of fd; two empty ones end the watch. An entry already there keeps its
// want_write, and a new one starts with false, so on_writable stays silent until WantWrite asks
// for it.
void PosixEnv::Set(int fd, std::function<void()> on_readable, std::function<void()> on_writable) {
  if (fd < 0) return;
  if (!on_readable && !on_writable) {
    watched_.erase(fd);
    return;
  }
  Watched& watched = watched_[fd];
  watched.on_readable = std::move(on_readable);
  watched.on_writable = std::move(on_writable);
}

// Does nothing for a descriptor not watched, so Set has to come first.
void PosixEnv::WantWrite(int fd, bool want) {
  if (const auto it = watched_.find(fd); it != watched_.end()) it->second.want_write = want;
}

base::Status PosixEnv::RunOnce(const Callback& after_turn) {
  auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(env::Duration(kLongestWait));
  if (const auto due = timers_.NextDue()) {
    // Rounded up: with 0.4 ms left it waits 1 ms, where rounding down would poll with 0 over and
    // over until the timer is due. An overdue timer gives 0, one due in 5 s gives the longest
    // wait, 1000 ms.
    wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*due - Now()), std::chrono::milliseconds(0), wait);
  }
  std::vector<pollfd> fds;
  for (const auto& [fd, watched] : watched_) {
    short events = 0;
    if (watched.on_readable) events |= POLLIN;
    if (watched.on_writable && watched.want_write) events |= POLLOUT;
    if (events) fds.push_back({fd, events, 0});
  }
  // After EINTR every revents is still 0, so no descriptor is called back, but timers and
  // after_turn still run.
  if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR) {
    return base::Error(std::string("cannot wait for events: ") + std::strerror(errno));
  }
  // Taken after the poll, so that the turn time counts work and not waiting.
  const auto began = Now();
  for (const pollfd& p : fds) {
    if (p.revents == 0) continue;
    // Looked up again: an earlier callback of this turn may have dropped
    // it. Copied: the callback may replace itself.
    auto it = watched_.find(p.fd);
    if (it == watched_.end()) continue;
    // A hangup or an error goes to the reader too, whose next read then meets it.
    if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) && it->second.on_readable) {
      auto on_readable = it->second.on_readable;
      on_readable();
      it = watched_.find(p.fd);
      if (it == watched_.end()) continue;
    }
    if ((p.revents & (POLLOUT | POLLHUP | POLLERR)) && it->second.on_writable && it->second.want_write) {
      auto on_writable = it->second.on_writable;
      on_writable();
    }
  }
  timers_.RunDue(Now());
  if (after_turn) after_turn();
  const auto ended = Now();
  turns_.Record(ended, ended - began);
  return base::Ok();
}

}  // namespace os
