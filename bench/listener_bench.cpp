// velmod's cost per heard frame, with its memory of answered questions
// holding 1,000 to 100,000 entries: the cost must stay flat as it fills.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "velmod/listener.h"

namespace {

// Takes every question and ends each velmo at once, so the queue never fills.
struct QuietActions : velmod::ListenerActions {
  base::Status SendMessage(velmod::Via, int, const std::string&) override { return base::Ok(); }
  std::string WhyLinkCannotSend(velmod::Via) const override { return ""; }
  base::Status CheckRequestWritable(const station_folder::HeardQuestion&) override { return base::Ok(); }
  base::Status StartVelmo(const velmod::TakenQuestion& taken) override {
    running = taken;
    return base::Ok();
  }
  bool VelmoRunning() const override { return running.has_value(); }
  void Report(const std::string&) override {}
  void OnEvent(const velmod::QuestionEvent&) override {}
  base::Status Keep(const velmod::TakenQuestion&) override { return base::Ok(); }
  std::optional<velmod::TakenQuestion> running;
};

// Ends the running velmo, answered.
void EndVelmo(QuietActions& actions, velmod::AnswerScheduler& scheduler, velmod::TimePoint now) {
  if (!actions.running) return;
  auto taken = std::move(*actions.running);
  actions.running.reset();
  scheduler.OnVelmoEnded(std::move(taken), velmod::VelmoEnding::Exited(0), now);
}

// A message number of at most five letters or digits for question i.
std::string Number(std::uint64_t i) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string number;
  do {
    number += kDigits[i % 36];
    i /= 36;
  } while (i > 0);
  return number;
}

struct Packet {
  std::string source, info;
};

Packet Question(std::uint64_t i) { return {"OZ" + std::to_string(i % 5000) + "A", ":OZ9QTH   :oz7xyz{" + Number(i)}; }

void BM_ListenerFrame(benchmark::State& state) {
  QuietActions actions;
  velmod::ListenerLimits limits;
  limits.sender_limit = 1000000;
  const station_folder::StationIdentity station{"OZ9QTH", {"APRS", {}}, "APRS"};
  velmod::AnswerScheduler scheduler(station, actions, limits.max_queued);
  velmod::Listener listener(station, actions, scheduler, limits);
  const auto now = std::chrono::steady_clock::now();
  const auto remembered = static_cast<std::uint64_t>(state.range(0));
  std::uint64_t i = 0;
  for (; i < remembered; ++i) {
    const Packet packet = Question(i);
    listener.OnPacket(packet.source, packet.info, velmod::Via::Radio, now, "now");
    EndVelmo(actions, scheduler, now);
  }
  for (auto _ : state) {
    // A new question, then its repeat: the two paths a heard question takes.
    const Packet packet = Question(i++);
    listener.OnPacket(packet.source, packet.info, velmod::Via::Radio, now, "now");
    EndVelmo(actions, scheduler, now);
    listener.OnPacket(packet.source, packet.info, velmod::Via::Radio, now, "now");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
  state.counters["remembered"] = static_cast<double>(listener.remembered());
}
// A fixed number of iterations, so each run's memory stays near its size
// (it grows by one question per iteration).
BENCHMARK(BM_ListenerFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(20000)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
