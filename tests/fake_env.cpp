/*
 * Simulates connections, serial devices, child processes, signals and time for tests. A FakeStream
 * is the runtime's end of a connection and shares a FakePeer with the test, which sees what was
 * written and supplies what is read. Streams and listeners enter themselves in FakeEnv by raw
 * pointer and leave when destroyed, so the FakeEnv must outlive them. RunOnce delivers signals,
 * readiness and due timers, and moves the clock on when a turn found no work; RunFor repeats it up
 * to a horizon.
 */
#include "tests/fake_env.h"

#include <algorithm>

namespace testing_support {

class FakeEnv::FakeStream : public env::Stream {
 public:
  FakeStream(FakeEnv& env, std::shared_ptr<FakePeer> peer) : env_(env), peer_(std::move(peer)) {
    env_.streams_.push_back(this);
  }
  // The peer outlives the stream when the test holds it too, so runtime_closed can still be read
  // there. RunOnce tells from streams_ whether a stream still exists, hence the removal here.
  ~FakeStream() override {
    peer_->runtime_closed = true;
    env_.streams_.erase(std::find(env_.streams_.begin(), env_.streams_.end(), this));
  }
  // Zero bytes means nothing to read yet, not the end. A closed peer becomes an error only once
  // its remaining bytes have been read, so its last words are not lost.
  base::Result<std::size_t> Read(char* buffer, std::size_t size) override {
    if (peer_->to_runtime.empty()) {
      if (peer_->closed) return base::Error("the peer closed the connection");
      return std::size_t{0};
    }
    const std::size_t n = std::min(size, peer_->to_runtime.size());
    std::copy_n(peer_->to_runtime.data(), n, buffer);
    peer_->to_runtime.erase(0, n);
    return n;
  }
  base::Result<std::size_t> Write(std::string_view bytes) override {
    if (peer_->closed) return base::Error("the link failed: Broken pipe");
    // A short write: with room for 10, a write of 25 bytes takes 10 and returns 10, and the caller
    // keeps the rest.
    const std::size_t n = std::min(bytes.size(), peer_->room);
    peer_->Take();
    (peer_->taking ? peer_->from_runtime : peer_->held).append(bytes.substr(0, n));
    // Runs inside the write, after the bytes are appended, so an answer can inspect or remove them
    // and leave a reply for a later Read.
    if (peer_->answer && peer_->taking && n > 0) peer_->answer(*peer_);
    // The largest size_t stands for unlimited room and must not be counted down, or it would
    // become an ordinary limit.
    if (peer_->room != static_cast<std::size_t>(-1)) peer_->room -= n;
    return n;
  }
  bool PeerClosed() override { return peer_->closed; }
  std::size_t Unacknowledged() const override {
    peer_->Take();
    return peer_->held.size();
  }
  void Watch(std::function<void()> on_readable, std::function<void()> on_writable) override {
    on_readable_ = std::move(on_readable);
    on_writable_ = std::move(on_writable);
  }
  void WantWrite(bool want) override { want_write_ = want; }

  bool Readable() const { return on_readable_ && (!peer_->to_runtime.empty() || peer_->closed); }
  // A closed peer counts as writable even without room, so that the waiting writer calls Write and
  // gets the error.
  bool Writable() const { return on_writable_ && want_write_ && (peer_->room > 0 || peer_->closed); }
  std::function<void()> on_readable_, on_writable_;

 private:
  FakeEnv& env_;
  std::shared_ptr<FakePeer> peer_;
  bool want_write_ = false;
};

class FakeEnv::FakeListener : public env::Listener {
 public:
  FakeListener(FakeEnv& env, std::string where) : env_(env), where_(std::move(where)) { env_.listeners_[where_] = this; }
  ~FakeListener() override { env_.listeners_.erase(where_); }
  // An empty pointer is success with nobody waiting. When accept_fails is set the client stays
  // queued, so Ready remains true and a later turn calls the watcher again.
  base::Result<std::unique_ptr<env::Stream>> Accept() override {
    if (waiting_.empty()) return std::unique_ptr<env::Stream>();
    if (!env_.accept_fails.empty()) return base::Error(env_.accept_fails);
    auto peer = std::move(waiting_.front());
    waiting_.pop_front();
    return std::unique_ptr<env::Stream>(std::make_unique<FakeStream>(env_, std::move(peer)));
  }
  void Watch(std::function<void()> on_waiting) override { on_waiting_ = std::move(on_waiting); }

  bool Ready() const { return on_waiting_ && !waiting_.empty(); }
  std::function<void()> on_waiting_;
  std::deque<std::shared_ptr<FakePeer>> waiting_;

 private:
  FakeEnv& env_;
  std::string where_;
};

namespace {

class FakeProcess : public env::Process {
 public:
  explicit FakeProcess(std::shared_ptr<FakeChild> child) : child_(std::move(child)) {}
  // Reports an exit once; later calls give nullopt, as they do while the test has set no exit.
  std::optional<env::ChildExit> Reap() override {
    if (!child_->exit || child_->reaped) return std::nullopt;
    child_->reaped = true;
    return child_->exit;
  }
  // Only counts the request. The child does not end until its exit is set.
  void Stop(bool force) override { ++(force ? child_->kills : child_->stop_requests); }

 private:
  std::shared_ptr<FakeChild> child_;
};

// Ties a pending connection to its attempt: dropping the attempt early cancels the timers that
// would have called done.
class FakeAttempt : public env::Attempt {
 public:
  FakeAttempt(FakeEnv& env, std::vector<env::Env::TimerId> timers) : env_(env), timers_(std::move(timers)) {}
  ~FakeAttempt() override {
    for (auto id : timers_) env_.Cancel(id);
  }

 private:
  FakeEnv& env_;
  std::vector<env::Env::TimerId> timers_;
};

}  // namespace

// The horizon starts at the current time, so turns run but the clock stands still until the
// horizon is moved.
FakeEnv::FakeEnv() : now_(env::SteadyTime() + std::chrono::hours(1)), horizon_(now_) {}
FakeEnv::~FakeEnv() = default;

env::WallTime FakeEnv::WallNow() const {
  // 2026-12-17 12:00 UTC at the start, then as simulated time goes.
  return env::WallTime(std::chrono::seconds(1797508800)) +
         std::chrono::duration_cast<env::WallTime::duration>(now_ - (env::SteadyTime() + std::chrono::hours(1)));
}

// A negative delay counts as zero. Even then the callback waits for a turn's RunDue and is not
// called from here.
env::Env::TimerId FakeEnv::After(env::Duration delay, Callback callback) {
  return timers_.Add(now_ + std::max(delay, env::Duration::zero()), std::move(callback));
}

// An address missing from listening_ times out, one marked false is refused after 1 ms, and one
// marked true connects after 1 ms. In each case done is called from a timer, so the caller holds
// the attempt before the result comes.
std::unique_ptr<env::Attempt> FakeEnv::ConnectTcp(const std::string& host, const std::string& port,
                                                  env::Duration timeout, Connected done) {
  ++connect_attempts;
  const std::string where = host + ":" + port;
  auto shared_done = std::make_shared<Connected>(std::move(done));
  const auto listening = listening_.find(where);
  std::vector<TimerId> timers;
  if (listening == listening_.end()) {
    timers.push_back(After(timeout, [shared_done, host, port] {
      (*shared_done)(base::Error("cannot connect to " + host + " port " + port + ": no answer in time"));
    }));
  } else if (!listening->second) {
    timers.push_back(After(std::chrono::milliseconds(1), [shared_done, host, port] {
      (*shared_done)(base::Error("cannot connect to " + host + " port " + port + ": Connection refused"));
    }));
  } else {
    timers.push_back(After(std::chrono::milliseconds(1), [this, shared_done, where] {
      auto peer = std::make_shared<FakePeer>();
      accepted_[where].push_back(peer);
      (*shared_done)(std::unique_ptr<env::Stream>(std::make_unique<FakeStream>(*this, peer)));
    }));
  }
  return std::make_unique<FakeAttempt>(*this, std::move(timers));
}

base::Result<std::unique_ptr<env::Listener>> FakeEnv::ListenTcp(const std::string& address, int port) {
  const std::string where = address + ":" + std::to_string(port);
  if (listeners_.count(where)) return base::Error(address + " port " + std::to_string(port) + ": Address already in use");
  return std::unique_ptr<env::Listener>(std::make_unique<FakeListener>(*this, where));
}

// Only queues the client; its stream is made when the listener accepts it. Bytes the test supplies
// before that wait in the peer. Gives nullptr if nothing listens there.
std::shared_ptr<FakePeer> FakeEnv::ConnectClient(const std::string& address, int port) {
  const auto listener = listeners_.find(address + ":" + std::to_string(port));
  if (listener == listeners_.end()) return nullptr;
  auto peer = std::make_shared<FakePeer>();
  listener->second->waiting_.push_back(peer);
  return peer;
}

base::Result<std::unique_ptr<env::Stream>> FakeEnv::OpenSerial(const std::string& device, int /*baud*/) {
  if (!devices_[device]) return base::Error(device + ": No such file or directory");
  auto peer = std::make_shared<FakePeer>();
  opened_[device].push_back(peer);
  return std::unique_ptr<env::Stream>(std::make_unique<FakeStream>(*this, peer));
}

// Later opens fail, while the peer opened last is closed, so its stream still reads out what is
// left before the error.
void FakeEnv::Unplug(const std::string& device) {
  devices_[device] = false;
  if (auto peer = LastOpened(device)) peer->closed = true;
}

base::Result<env::StartedProcess> FakeEnv::StartProcess(const env::ChildLaunch& launch) {
  if (refuse_start) return base::Error("cannot start " + launch.program + ": No such file or directory");
  auto child = std::make_shared<FakeChild>();
  child->launch = launch;
  env::StartedProcess started;
  // Without a handed descriptor the child gets no peer and the caller no stream.
  if (launch.handed_fd >= 0) {
    child->peer = std::make_shared<FakePeer>();
    started.stream = std::make_unique<FakeStream>(*this, child->peer);
  }
  started.process = std::make_unique<FakeProcess>(child);
  children.push_back(child);
  return started;
}

base::Status FakeEnv::RunOnce(const Callback& after_turn) {
  bool worked = false;
  // What was given aside before this turn is done, and its end told.
  for (auto pieces = std::exchange(aside_, {}); !pieces.empty(); pieces.pop_front()) {
    // The queue was emptied before this loop, so work given aside by these calls waits for the
    // next turn.
    pieces.front().first();
    pieces.front().second();
    ++aside_done;
    worked = true;
  }
  while (!signals_.empty()) {
    const env::Signal signal = signals_.front();
    signals_.pop_front();
    if (on_signal_) on_signal_(signal);
    worked = true;
  }
  for (const auto& [where, listener] : std::map<std::string, FakeListener*>(listeners_)) {
    if (!listeners_.count(where) || !listener->Ready()) continue;
    // Called through a copy, since the callback may destroy the listener or replace its watcher
    // while running.
    auto on_waiting = listener->on_waiting_;
    on_waiting();
    worked = true;
  }
  // A copy: a callback may drop streams, or make new ones.
  for (FakeStream* stream : std::vector<FakeStream*>(streams_)) {
    if (std::find(streams_.begin(), streams_.end(), stream) == streams_.end()) continue;
    if (stream->Readable()) {
      auto on_readable = stream->on_readable_;
      on_readable();
      worked = true;
      // Reading may have dropped the stream, so it is looked up again before Writable touches it.
      if (std::find(streams_.begin(), streams_.end(), stream) == streams_.end()) continue;
    }
    if (stream->Writable()) {
      auto on_writable = stream->on_writable_;
      on_writable();
      worked = true;
    }
  }
  // Nothing to do now: time moves on to the next timer, within the horizon.
  const auto next = timers_.NextDue();
  // With now at 0 s and the horizon at 10 s, a timer at 4 s moves the clock to 4 s; one at 15 s,
  // or none, moves it to 10 s. A timer already due keeps the clock where it is, and max stops it
  // from going back.
  if (!worked && (!next || *next > now_)) now_ = std::max(now_, next ? std::min(horizon_, *next) : horizon_);
  timers_.RunDue(now_);
  if (after_turn) after_turn();
  turns_.Record(now_, env::Duration::zero());
  return base::Ok();
}

// With nothing pending, the first turn jumps to the end and the closing turn handles what became
// ready there, so the result is 2. That last turn also runs when the span is zero.
int FakeEnv::RunFor(env::Duration span, const Callback& after_turn) {
  const auto end = now_ + span;
  set_horizon(end);
  int turns = 0;
  // Bounded, so that a runtime that never lets time pass fails the test
  // instead of hanging it.
  while (now_ < end && turns < 1000000) {
    (void)RunOnce(after_turn);
    ++turns;
  }
  (void)RunOnce(after_turn);
  return turns + 1;
}

}  // namespace testing_support
