// A station on a shared radio channel, in simulated time: velmod whole on
// a FakeEnv with an AGW engine played here, and the frames it puts on the
// air counted by when they went. What the channel tests check and what
// bench/channel-budget tabulates: how much of the channel velmod holds in
// a burst (many answers awaited at a restart, an engine outage, many "?"
// at once, askers who never acknowledge), and how long an asker waits for
// its answer under a flood or a steady load. velmo is played here as it
// runs on the radio: its answer 10 s after its start, again 5 s later.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/file_lock.h"
#include "tests/fake_env.h"
#include "tests/station_fixture.h"
#include "velmod/daemon/velmod_daemon.h"
#include "velmod/settings/velmod_options.h"

namespace testing_support {

// The frames of a scenario: when each went (seconds from the start), acks
// apart from the rest.
struct ChannelCount {
  std::vector<double> acks, others;
  // The most frames other than acks within any `window` seconds.
  int Busiest(double window) const;
  // The most frames of all, acks too, within any `window` seconds.
  int BusiestOfAll(double window) const;
  // For each lookup asked (by the scenario), the seconds from its question
  // to the first copy of its answer on the air; -1: none came.
  std::vector<double> answer_waits;
  std::size_t most_waiting = 0;  // the most frames waiting on the channel at once
  double Longest() const;
  double Median() const;
};

class SimulatedStation {
 public:
  SimulatedStation();
  ~SimulatedStation();
  velmod_runtime::VelmodOptions options;
  // Parts awaited by the velmod before this one: `askers` askers with
  // `parts` parts each, their last copy `ago` before the start.
  void AwaitedBefore(int askers, int parts, std::chrono::seconds ago);
  // velmod started, its engine answering.
  void Start();
  // Time moved on, the frames on the air counted.
  void Run(std::chrono::milliseconds span);
  // The engine heard source send info.
  void Hear(const std::string& source, const std::string& info);
  // The engine goes away for `span`, then answers again.
  void EngineOutage(std::chrono::seconds span);
  // `asker` asks to look up a call (its answer's wait counted); it
  // acknowledges what it is sent unless `never_acks`.
  void AskLookup(const std::string& asker, bool never_acks);
  const ChannelCount& count() const { return count_; }
  velmod::StatusSnapshot Snapshot() { return daemon_->Snapshot(); }
  FakeEnv env;
  StationFixture fixture;

 private:
  void Collect();
  // velmo played for each one velmod started.
  void PlayVelmo();
  struct PlayedVelmo {
    std::shared_ptr<FakeChild> child;
    env::SteadyTime started;
    std::string asker, number;
    int step = 0;
  };
  std::vector<PlayedVelmo> velmos_;
  struct Asked {
    std::string asker;
    double at;
    bool acks;
    double answered = -1;
  };
  std::vector<Asked> asked_;
  std::optional<os::FileLock> lock_;
  std::unique_ptr<velmod_runtime::VelmodDaemon> daemon_;
  env::SteadyTime start_{};
  ChannelCount count_;
};

// The four bursts, each counted over `span` of simulated time.
ChannelCount RestartWithPartsAwaited(std::chrono::seconds span);  // (a) 60 parts, 40 s down
ChannelCount OutageWithAskersWaiting(std::chrono::seconds span);  // (b) 60 s, 30 askers
ChannelCount ManyAskHowToAsk(std::chrono::seconds span);          // (c) 100 "?" in 3 s
ChannelCount AskersWhoNeverAck(std::chrono::seconds span);        // (d) 50 askers
// (e) "?" from a new call every second, and a lookup every minute among them.
ChannelCount HowToAskFloodWithLookups(std::chrono::seconds span);
// (f) a lookup every 20 s, its asker never acknowledging (every other one
// with `some`).
ChannelCount SteadyLoadNeverAcked(std::chrono::seconds span, bool some = false);

}  // namespace testing_support
