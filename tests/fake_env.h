// An Env in simulated time for the runtime's tests: timers fire as the
// test moves time on (hours pass in microseconds), streams are byte
// queues whose far end the test plays (a server that streams, stalls,
// closes or lies), connections reach what the test listens on and
// nothing else (a name that never resolves runs into its time limit), the
// test connects as a client to what the runtime listens on, and child
// processes are records the test ends as it likes.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "env/env.h"
#include "env/timer_queue.h"
#include "env/turn_stats.h"
#include "os/posix_file_system.h"

namespace testing_support {

// The test's end of a stream.
struct FakePeer {
  std::string to_runtime;    // sent by the test, not yet read
  std::string from_runtime;  // what the runtime wrote, for the test to read
  std::size_t room = static_cast<std::size_t>(-1);  // bytes the peer still takes (0: it stopped reading)
  bool closed = false;           // the test closed its end
  bool runtime_closed = false;   // the runtime dropped its end
  // false: the peer takes nothing, while its kernel still accepts what is
  // written (held, unacknowledged), as a hung program behind TCP does.
  bool taking = true;
  std::string held;
  // Called after each write the peer took: a peer that answers by itself.
  std::function<void(FakePeer&)> answer;
  void Say(std::string_view bytes) { to_runtime.append(bytes); }
  // What the runtime wrote since the last call (and the peer took).
  std::string Heard() {
    Take();
    return std::exchange(from_runtime, {});
  }
  void Take() {
    if (taking) from_runtime.append(std::exchange(held, {}));
  }
};

// The test folder's real files, with switches (as LevelDB's SpecialEnv
// has): a disk that is full, files that cannot be read.
class SwitchedFiles : public env::FileSystem {
 public:
  bool no_space = false;    // every write fails as on a full disk
  bool reads_fail = false;  // every read fails
  std::string failing;      // writes to this one file fail (an I/O error, a file-size limit)
  std::string unreadable;   // this one file cannot be opened for reading (another user's, mode 600)
  int writes = 0;           // replacements and appends tried
  std::string counted;      // this one file's reads are counted
  int counted_reads = 0;

  base::Result<std::optional<std::string>> Read(const std::string& path, std::size_t max_bytes) override {
    if (path == counted) ++counted_reads;
    if (reads_fail) return base::Error(path + ": cannot read: Input/output error");
    if (path == unreadable) return base::Error(path + ": cannot open: Permission denied");
    return real_.Read(path, max_bytes);
  }
  base::Result<std::vector<std::string>> FirstLines(const std::string& path, std::size_t max_lines) override {
    if (reads_fail) return base::Error(path + ": cannot read: Input/output error");
    return real_.FirstLines(path, max_lines);
  }
  base::Status CheckReadable(const std::string& path) override {
    if (reads_fail || path == unreadable) return base::Error(path + ": cannot open: Permission denied");
    return real_.CheckReadable(path);
  }
  base::Result<std::string> LastLine(const std::string& path) override {
    if (reads_fail) return base::Error(path + ": cannot read: Input/output error");
    return real_.LastLine(path);
  }
  base::Result<std::size_t> CountLines(const std::string& path) override {
    if (reads_fail) return base::Error(path + ": cannot read: Input/output error");
    return real_.CountLines(path);
  }
  base::Status Replace(const std::string& path, std::string_view content) override {
    ++writes;
    if (no_space) return base::Error(path + ": cannot write: No space left on device");
    if (path == failing) return base::Error(path + ": cannot write: Input/output error");
    return real_.Replace(path, content);
  }
  base::Status TryReplace(const std::string& path, std::string_view content) override {
    ++writes;
    if (no_space) return base::Error(path + ": cannot write: No space left on device");
    return real_.TryReplace(path, content);
  }
  base::Result<std::unique_ptr<env::AppendFile>> OpenAppend(const std::string& path) override;
  base::Result<std::unique_ptr<env::ReplacementWriter>> OpenReplacement(const std::string& path) override;
  base::Result<std::unique_ptr<env::PartReader>> OpenParts(const std::string& path) override;
  base::Status Rename(const std::string& from, const std::string& to) override { return real_.Rename(from, to); }
  env::FileIdentity Identify(const std::string& path) override { return real_.Identify(path); }

 private:
  os::PosixFileSystem real_;
};

struct FakeChild {
  env::ChildLaunch launch;
  std::shared_ptr<FakePeer> peer;  // the child's end of the handed stream
  std::optional<env::ChildExit> exit;
  int stop_requests = 0, kills = 0;
  bool reaped = false;
};

class FakeEnv : public env::Env {
 public:
  FakeEnv();
  ~FakeEnv() override;

  env::SteadyTime Now() const override { return now_; }
  env::WallTime WallNow() const override;
  env::FileSystem& files() override { return disk; }
  void Log(const std::string& line) override { logged.push_back(line); }
  std::vector<std::string> logged;  // the log's lines
  TimerId After(env::Duration delay, Callback callback) override;
  void Cancel(TimerId id) override { timers_.Cancel(id); }
  std::unique_ptr<env::Attempt> ConnectTcp(const std::string& host, const std::string& port, env::Duration timeout,
                                           Connected done) override;
  base::Result<std::unique_ptr<env::Listener>> ListenTcp(const std::string& address, int port) override;
  std::uint64_t DescriptorLimit() const override { return descriptor_limit; }
  std::uint64_t descriptor_limit = 1024;
  base::Result<std::unique_ptr<env::Stream>> OpenSerial(const std::string& device, int baud) override;
  base::Result<env::StartedProcess> StartProcess(const env::ChildLaunch& launch) override;
  // Done at the next turn, as the real Env's thread would by then.
  void Aside(Callback work, Callback done) override { aside_.emplace_back(std::move(work), std::move(done)); }
  std::size_t aside_waiting() const { return aside_.size(); }
  int aside_done = 0;  // pieces done aside so far
  void OnSignal(std::function<void(const env::Signal&)> on_signal) override { on_signal_ = std::move(on_signal); }
  base::Status RunOnce(const Callback& after_turn) override;
  env::TurnStats turn_stats() const override { return turns_.Stats(now_); }

  // Connections to host:port are taken (each a new peer) or refused; to
  // any other they get no answer.
  void Listen(const std::string& host, const std::string& port) { listening_[host + ":" + port] = true; }
  void Refuse(const std::string& host, const std::string& port) { listening_[host + ":" + port] = false; }
  // The peers of connections made to host:port, oldest first.
  std::vector<std::shared_ptr<FakePeer>>& Accepted(const std::string& host, const std::string& port) {
    return accepted_[host + ":" + port];
  }
  std::shared_ptr<FakePeer> LastAccepted(const std::string& host, const std::string& port) {
    auto& peers = Accepted(host, port);
    return peers.empty() ? nullptr : peers.back();
  }
  // A client connecting to what the runtime listens on at address:port: the
  // client's end, which the test plays (room 0: a client that never reads);
  // nullptr when nothing listens there. It waits until the runtime takes it.
  std::shared_ptr<FakePeer> ConnectClient(const std::string& address, int port);
  // While set, a connection waiting cannot be taken (out of descriptors):
  // Accept fails with this message, and the connection goes on waiting.
  std::string accept_fails;
  // A serial device plugged in (each opening a new peer) or pulled out
  // (opening fails, and the open one fails on its next read).
  void PlugIn(const std::string& device) { devices_[device] = true; }
  void Unplug(const std::string& device);
  std::shared_ptr<FakePeer> LastOpened(const std::string& device) {
    auto& peers = opened_[device];
    return peers.empty() ? nullptr : peers.back();
  }
  std::size_t Openings(const std::string& device) { return opened_[device].size(); }
  // Children started, oldest first; a StartProcess fails while refuse_start.
  std::vector<std::shared_ptr<FakeChild>> children;
  bool refuse_start = false;
  void Raise(int number, bool from_kernel = false) { signals_.push_back({number, from_kernel}); }

  // RunOnce moves time on to the next timer when nothing else is ready, but
  // never past the horizon.
  void set_horizon(env::SteadyTime horizon) { horizon_ = horizon; }
  // Turns until `span` of simulated time has passed (and one more at its
  // end); the number of turns taken.
  int RunFor(env::Duration span, const Callback& after_turn = nullptr);
  int connect_attempts = 0;
  SwitchedFiles disk;

  class FakeStream;
  class FakeListener;

 private:
  env::SteadyTime now_;
  env::SteadyTime horizon_;
  env::TimerQueue timers_;
  std::map<std::string, bool> listening_;
  std::map<std::string, std::vector<std::shared_ptr<FakePeer>>> accepted_;
  std::map<std::string, bool> devices_;
  std::map<std::string, std::vector<std::shared_ptr<FakePeer>>> opened_;
  std::vector<FakeStream*> streams_;
  std::map<std::string, FakeListener*> listeners_;  // by "address:port"
  std::deque<env::Signal> signals_;
  std::deque<std::pair<Callback, Callback>> aside_;
  std::function<void(const env::Signal&)> on_signal_;
  env::TurnRecorder turns_;
  friend class FakeStream;
  friend class FakeListener;
};

}  // namespace testing_support
