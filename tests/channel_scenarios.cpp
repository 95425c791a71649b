/*
 * Plays the world around one velmod daemon in simulated time and notes when each of its frames
 * goes out. Run drives everything in steps of at most 100 ms: the daemon takes its turns, Collect
 * decodes what the played engine received and files each frame's time under acks or others, and
 * PlayVelmo speaks for the child processes the daemon launched. AwaitedBefore comes before Start,
 * while Hear, AskLookup and EngineOutage need the connection that Start brings about. The
 * scenarios at the end combine these steps and return the station's count.
 */
#include "tests/channel_scenarios.h"

#include <signal.h>

#include <algorithm>
#include <sstream>

#include "aprs/aprs_message.h"
#include "tests/engine_frames.h"
#include "station_folder/station_identity.h"
#include "velmod/questions/kept_questions.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Distinct calls for i from 0 to 233 (9 digits by 26 letters), then they repeat: 0 gives OZ1AAA,
// 27 gives OZ2BAA.
std::string Asker(int i) { return "OZ" + std::to_string(1 + i / 26 % 9) + std::string(1, char('A' + i % 26)) + "AA"; }

}  // namespace

// Opens a window at each frame and counts those before its end, so `others` must be in ascending
// order, as Collect leaves it. A frame exactly `window` later is outside, with 1e-9 allowed for
// rounding: 0, 3, 6, 9, 12 in a window of 10 gives 4.
int ChannelCount::Busiest(double window) const {
  int most = 0;
  for (std::size_t i = 0; i < others.size(); ++i) {
    const auto end = std::lower_bound(others.begin() + i, others.end(), others[i] + window - 1e-9);
    most = std::max(most, static_cast<int>(end - (others.begin() + i)));
  }
  return most;
}

int ChannelCount::BusiestOfAll(double window) const {
  ChannelCount all;
  all.others = others;
  all.others.insert(all.others.end(), acks.begin(), acks.end());
  // Busiest searches by bisection, so the appended acks have to be sorted in among the rest.
  std::sort(all.others.begin(), all.others.end());
  return all.Busiest(window);
}

double ChannelCount::Longest() const {
  double longest = 0;
  // A lookup without an answer counts as 1e9 seconds, so it breaks whatever bound a test sets
  // instead of passing as a short wait.
  for (const double wait : answer_waits) longest = wait < 0 ? 1e9 : std::max(longest, wait);
  return longest;
}

double ChannelCount::Median() const {
  if (answer_waits.empty()) return 0;
  std::vector<double> sorted = answer_waits;
  for (auto& wait : sorted) wait = wait < 0 ? 1e9 : wait;
  std::sort(sorted.begin(), sorted.end());
  // With an even number this is the upper of the two middle waits: the third smallest of four.
  return sorted[sorted.size() / 2];
}

SimulatedStation::SimulatedStation() {
  options.engine = {"127.0.0.1", "8000"};
  options.http.enabled = false;
  env.Listen("127.0.0.1", "8000");
  os::FileLock::Busy busy;
  lock_.emplace(std::move(**os::FileLock::Take(fixture.station.velmod_lock(), &busy)));
}

// Members go in reverse order of declaration: the daemon first, then the lock, the fixture and the
// env it was built with.
SimulatedStation::~SimulatedStation() = default;

void SimulatedStation::AwaitedBefore(int askers, int parts, std::chrono::seconds ago) {
  std::string text;
  const std::string sent = velmod::UtcText(env.WallNow() - ago);
  for (int a = 0; a < askers; ++a) {
    for (int p = 1; p <= parts; ++p) {
      text += "part " + sent + " 0 radio OZ9QTH APRS,WIDE2-2 " + Asker(a) + " " + std::to_string(p) + " :" +
              aprs::PaddedAddressee(Asker(a)) + ":" + std::to_string(p) + "/" + std::to_string(parts) + " text{" +
              std::to_string(p) + "\n";
    }
  }
  WriteFile(fixture.station.velmod_answers(), text);
}

void SimulatedStation::Start() {
  daemon_ = std::make_unique<velmod_runtime::VelmodDaemon>(env, *station_folder::ReadStationIdentity(fixture.station),
                                                           options, fixture.station, lock_->identity());
  daemon_->Start();
  // Zero for every time counted. The short run after it gives the daemon turns to connect, since
  // Hear speaks on the last accepted connection.
  start_ = env.Now();
  Run(10ms);
}

void SimulatedStation::Collect() {
  for (auto& peer : env.Accepted("127.0.0.1", "8000")) {
    if (!peer->answer) {
      // Set once for each new connection, then called by hand for what had arrived before the
      // handler was there.
      peer->answer = AnswerVersionRequests;
      AnswerVersionRequests(*peer);
    }
    engine::FrameReader reader(4096);
    reader.Feed(peer->Heard(), [&](const engine::FrameHeader& h, const std::string& data, bool) {
      const auto frame = h.kind == engine::FrameKind::SendUnprotoVia ? engine::DecodeUnprotoFrame(h, data) : std::nullopt;
      if (!frame) return;
      const double at = std::chrono::duration<double>(env.Now() - start_).count();
      const auto message = aprs::ParseAprsMessage(frame->info);
      (message && message->is_ack_or_reject ? count_.acks : count_.others).push_back(at);
      if (!message || message->is_ack_or_reject) return;
      // Matched by addressee alone: the first message to the asker that is no ack ends its wait.
      // Later copies leave the time as it is but are acknowledged too.
      for (auto& asked : asked_) {
        if (asked.asker != message->addressee) continue;
        if (asked.answered < 0) asked.answered = at;
        // The asker's app acknowledges what it received, as every app does.
        if (asked.acks && message->number) Hear(asked.asker, ":OZ9QTH   :ack" + *message->number);
      }
    });
  }
  // Built anew each time, because a wait stays -1 until its answer goes out.
  count_.answer_waits.clear();
  for (const auto& asked : asked_) count_.answer_waits.push_back(asked.answered < 0 ? -1 : asked.answered - asked.at);
}

void SimulatedStation::PlayVelmo() {
  // velmos_ runs parallel to env.children, so its size is the index of the first child not yet
  // played.
  for (std::size_t i = velmos_.size(); i < env.children.size(); ++i) {
    // Who it answers and its number, as velmo reads them: the request's
    // first data line, VELMO_MESSAGE_NUMBER.
    PlayedVelmo velmo{env.children[i], env.Now(), "", ""};
    std::istringstream request(ReadFile(fixture.station.request()));
    for (std::string line; velmo.asker.empty() && std::getline(request, line);) {
      if (!line.starts_with(';')) velmo.asker = line.substr(0, line.find('\r'));
    }
    for (const auto& setting : velmo.child->launch.environment) {
      if (setting.starts_with("VELMO_MESSAGE_NUMBER=")) velmo.number = setting.substr(setting.find('=') + 1);
    }
    velmos_.push_back(std::move(velmo));
  }
  const aprs::AddressPath path{"APRS", {"WIDE2-2"}};
  for (auto& velmo : velmos_) {
    const auto since = env.Now() - velmo.started;
    const std::string copy = ":" + aprs::PaddedAddressee(velmo.asker) + ":OZ7XYZ-Jens-Odense C{" + velmo.number;
    // One step a call at most, in fixed order: first copy at 10 s, second at 15 s, exit with
    // SIGCHLD at 15.5 s.
    if (velmo.step == 0 && since >= 10s) {
      velmo.child->peer->Say(engine::RegisterFrame("OZ9QTH") + engine::UnprotoViaFrame(0, "OZ9QTH", path, copy));
      ++velmo.step;
    } else if (velmo.step == 1 && since >= 15s) {
      velmo.child->peer->Say(engine::UnprotoViaFrame(0, "OZ9QTH", path, copy));
      ++velmo.step;
    } else if (velmo.step == 2 && since >= 15500ms) {
      velmo.child->exit = env::ChildExit{false, 0};
      env.Raise(SIGCHLD);
      ++velmo.step;
    }
  }
  // Sampled once a step, after the daemon's turns, so a peak within a step can go unseen.
  count_.most_waiting = std::max(count_.most_waiting, daemon_->Snapshot().channel_waiting);
}

// Give each lookup its own asker: Collect can't tell two questions of one asker apart, and one
// answer would end both waits.
void SimulatedStation::AskLookup(const std::string& asker, bool never_acks) {
  asked_.push_back({asker, std::chrono::duration<double>(env.Now() - start_).count(), !never_acks});
  Hear(asker, ":OZ9QTH   :oz7xyz{1");
}

void SimulatedStation::Run(std::chrono::milliseconds span) {
  const auto end = env.Now() + span;
  while (env.Now() < end) {
    // The last step is cut short so that the run ends at `end`: 30 ms is a single step of 30 ms.
    const auto step_end = env.Now() + std::min<env::Duration>(100ms, end - env.Now());
    env.set_horizon(step_end);
    // Collected after every turn: each frame counted at the moment it went.
    for (int turns = 0; turns < 10000 && env.Now() < step_end; ++turns) {
      daemon_->Turn();
      Collect();
    }
    // One more turn at the step's end, for what falls due at that very moment.
    daemon_->Turn();
    Collect();
    PlayVelmo();
  }
}

void SimulatedStation::Hear(const std::string& source, const std::string& info) {
  env.LastAccepted("127.0.0.1", "8000")->Say(Heard(source, info));
}

void SimulatedStation::EngineOutage(std::chrono::seconds span) {
  // Refused before the connection closes, so an immediate reconnect fails as well.
  env.Refuse("127.0.0.1", "8000");
  env.LastAccepted("127.0.0.1", "8000")->closed = true;
  Run(span);
  env.Listen("127.0.0.1", "8000");
}

namespace {

// velmod started with parts awaited, run for span.
ChannelCount StartedAwaiting(int askers, int parts, std::chrono::seconds ago, std::chrono::seconds span) {
  SimulatedStation station;
  station.AwaitedBefore(askers, parts, ago);
  station.Start();
  station.Run(span);
  return station.count();
}

}  // namespace

ChannelCount RestartWithPartsAwaited(std::chrono::seconds span) { return StartedAwaiting(30, 2, 40s, span); }

ChannelCount OutageWithAskersWaiting(std::chrono::seconds span) {
  SimulatedStation station;
  station.AwaitedBefore(30, 2, 0s);
  station.Start();
  station.Run(20s);
  station.EngineOutage(60s);
  // The 20 s before and the 60 s of the outage are part of `span`, which must therefore exceed 80
  // s: 300 s leaves 220 s after the engine's return.
  station.Run(span - 80s);
  return station.count();
}

ChannelCount ManyAskHowToAsk(std::chrono::seconds span) {
  SimulatedStation station;
  station.Start();
  for (int i = 0; i < 100; ++i) {
    station.Hear(Asker(i), ":OZ9QTH   :?{1");
    station.Run(30ms);
  }
  // The 100 questions, 30 ms apart, have already used 3 s.
  station.Run(span - 3s);
  return station.count();
}

// Nobody confirms here because Collect acknowledges only for askers entered by AskLookup.
ChannelCount AskersWhoNeverAck(std::chrono::seconds span) { return StartedAwaiting(50, 1, 0s, span); }

ChannelCount HowToAskFloodWithLookups(std::chrono::seconds span) {
  SimulatedStation station;
  station.Start();
  for (int second = 0; second < span.count(); ++second) {
    station.Hear("N" + std::to_string(second) + "FLD", ":OZ9QTH   :?{1");
    // Asked at 30, 90, 150 s and so on: 600 s makes 10 lookups, the last at 570 s with 30 s left
    // for its answer.
    if (second % 60 == 30) station.AskLookup(Asker(second / 60), false);
    station.Run(1s);
  }
  return station.count();
}

ChannelCount SteadyLoadNeverAcked(std::chrono::seconds span, bool some) {
  SimulatedStation station;
  station.Start();
  for (int i = 0; i * 20 < span.count(); ++i) {
    // With `some`, odd-numbered askers confirm and even ones don't; without it none do. 600 s
    // makes 30 lookups.
    station.AskLookup(Asker(i), !some || i % 2 == 0);
    station.Run(20s);
  }
  return station.count();
}

}  // namespace testing_support
