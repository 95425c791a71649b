// What velmod's runtime needs of the operating system, behind one interface
// (as LevelDB reaches the system only through its Env): the clocks, timers,
// the station folder's files, the log, byte streams to peers (TCP
// connections made off the loop, connections taken on an address listened
// on, the stream handed to a child), child processes, signals, and the one
// loop that waits for all of them. os::PosixEnv is the real one; the tests
// run the same runtime on a fake one in simulated time.
//
// Nothing here waits: reads and writes take what is there now, a
// connection and a name lookup finish later through a callback, and the
// loop calls back only from RunOnce.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "env/file_system.h"

namespace env {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// A byte stream to a peer. Read and Write never wait.
class Stream {
 public:
  virtual ~Stream() = default;
  // Bytes read into buffer, at most size; 0 when nothing is there now. An
  // error when the peer closed the stream or it failed (the message says
  // which).
  virtual base::Result<std::size_t> Read(char* buffer, std::size_t size) = 0;
  // How much of bytes was taken now (0 when there is no room); an error
  // when the stream failed or the peer is gone.
  virtual base::Result<std::size_t> Write(std::string_view bytes) = 0;
  // Whether the peer has closed its side (a write would be taken by the
  // kernel and lost) or the stream failed.
  virtual bool PeerClosed() = 0;
  // Bytes written that the peer has not taken yet (a socket's send queue,
  // a serial device's output queue): what the kernel still holds for it.
  virtual std::size_t Unacknowledged() const { return 0; }
  // From the loop: on_readable whenever the stream can be read or has
  // ended; on_writable whenever it can be written, while write is wanted.
  virtual void Watch(std::function<void()> on_readable, std::function<void()> on_writable) = 0;
  virtual void WantWrite(bool want) = 0;
};

// A connection under way; dropping it gives the attempt up.
class Attempt {
 public:
  virtual ~Attempt() = default;
};

// A TCP address listened on; dropping it stops listening. Connections
// wait in the kernel's queue until taken, one at a time.
class Listener {
 public:
  virtual ~Listener() = default;
  // The next connection waiting, or none (nullptr) when none waits now (or
  // the one waiting went meanwhile). An error when it cannot be taken (out
  // of descriptors or memory): it stays waiting, and the listener stays
  // ready, so the caller takes none for a while instead of trying again at
  // once.
  virtual base::Result<std::unique_ptr<Stream>> Accept() = 0;
  // From the loop: on_waiting whenever a connection waits, until Watch is
  // called again; null: not watched (nothing is taken meanwhile).
  virtual void Watch(std::function<void()> on_waiting) = 0;
};

struct ChildExit {
  bool signalled = false;
  int code = 0;  // the exit status, or the signal's number
};

// A child process started by the Env.
class Process {
 public:
  virtual ~Process() = default;
  // How the child ended, once it has.
  virtual std::optional<ChildExit> Reap() = 0;
  // Asks the child's process group to stop (SIGTERM), or kills it (force).
  virtual void Stop(bool force) = 0;
};

struct ChildLaunch {
  std::string program;
  std::vector<std::string> arguments;    // argv, the program's name first
  // "NAME=value", added to or replacing the parent's; "NAME" alone: removed.
  std::vector<std::string> environment;
  // The child's end of a new stream pair is its descriptor handed_fd; -1: none.
  int handed_fd = -1;
};

struct StartedProcess {
  std::unique_ptr<Process> process;
  std::unique_ptr<Stream> stream;  // the parent's end, when one was handed over
};

// A signal for the daemon: its number, and whether the kernel sent it (a
// terminal's hang-up) rather than a process (kill, systemctl reload).
struct Signal {
  int number = 0;
  bool from_kernel = false;
};

// How long the loop's turns took: the handling between two waits.
struct TurnStats {
  Duration longest_ever{};
  Duration longest_last_minute{};
  std::uint64_t turns = 0;
};

// How long a peer may leave what is sent to it untaken before its link is
// lost. A TCP connection is made with the same bound (TCP_USER_TIMEOUT)
// and with keepalive probes, so that a peer that vanished is noticed also
// while nothing is sent.
inline constexpr std::chrono::seconds LostPeerTime{60};

class Env {
 public:
  using Callback = std::function<void()>;
  using TimerId = std::uint64_t;
  using Connected = std::function<void(base::Result<std::unique_ptr<Stream>> stream)>;

  virtual ~Env() = default;
  virtual SteadyTime Now() const = 0;
  // The wall clock: what the log, the page and the kept questions show.
  virtual WallTime WallNow() const = 0;
  // The station folder's files.
  virtual FileSystem& files() = 0;
  // One line for velmod's log.
  virtual void Log(const std::string& line) = 0;

  // callback runs from the loop once delay has passed, unless cancelled.
  virtual TimerId After(Duration delay, Callback callback) = 0;
  virtual void Cancel(TimerId id) = 0;

  // Looks host up off the loop and connects to port, both within timeout;
  // done runs from the loop once, with the stream or an error naming host
  // and port, unless the returned attempt was dropped before. The
  // connection watches its peer within LostPeerTime.
  virtual std::unique_ptr<Attempt> ConnectTcp(const std::string& host, const std::string& port, Duration timeout,
                                              Connected done) = 0;
  // Listens on address (numeric, or a name of this computer) and port, for
  // Listener::Accept. The error names the address and port and says why
  // (the port is taken, the address is not this computer's).
  virtual base::Result<std::unique_ptr<Listener>> ListenTcp(const std::string& address, int port) = 0;
  // How many descriptors the process may hold (its RLIMIT_NOFILE), so that
  // what takes connections can leave the rest their share.
  virtual std::uint64_t DescriptorLimit() const = 0;
  // Opens a serial device (a TNC on USB or Bluetooth, a pseudo terminal)
  // raw: 8N1, no flow control, no echo, held exclusively, at baud. The
  // error names the device and says why.
  virtual base::Result<std::unique_ptr<Stream>> OpenSerial(const std::string& device, int baud) = 0;
  // Starts a child without a shell: standard input from /dev/null, no other
  // descriptor inherited but the handed stream's end, in a process group of
  // its own. The error names the program.
  virtual base::Result<StartedProcess> StartProcess(const ChildLaunch& launch) = 0;

  // work runs on a thread of the Env's own, one piece at a time in the
  // order given, so that the loop never waits for it (a large file
  // written or read); done runs from the loop once it has ended. work
  // touches only what it holds itself.
  virtual void Aside(Callback work, Callback done) = 0;

  // on_signal runs from the loop for each signal velmod handles (SIGTERM,
  // SIGINT, SIGHUP).
  virtual void OnSignal(std::function<void(const Signal&)> on_signal) = 0;

  // One turn: waits for the next stream, signal or timer (at most a
  // second), calls back what is ready, then after_turn. An error when
  // waiting failed.
  virtual base::Status RunOnce(const Callback& after_turn) = 0;
  virtual TurnStats turn_stats() const = 0;
};

// A timer owned by its user: restarted by Start, cancelled by Stop and
// when it goes, so a callback never outlives what it calls.
class Timer {
 public:
  explicit Timer(Env& env) : env_(env) {}
  ~Timer() { Stop(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void Start(Duration delay, Env::Callback callback) {
    Stop();
    id_ = env_.After(delay, [this, callback = std::move(callback)] {
      id_ = 0;
      callback();
    });
  }
  void Stop() {
    if (id_ != 0) env_.Cancel(std::exchange(id_, 0));
  }
  bool running() const { return id_ != 0; }

 private:
  Env& env_;
  Env::TimerId id_ = 0;
};

}  // namespace env
