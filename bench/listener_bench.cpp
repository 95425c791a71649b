// velmod's cost per heard frame, with its memory of answered questions
// holding 1,000 to 100,000 entries: the cost must stay flat as it fills.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "velmod/air/answer_scheduler.h"
#include "velmod/questions/listener.h"

namespace {

// Takes every question and answers each at once, so the queue never
// fills; carries out what the decisions return as the daemon does, doing
// nothing with the rest.
struct QuietDaemon : velmod::DecisionView {
  std::string WhyLinkCannotSend(const velmod::LinkId&) const override { return ""; }
  bool HasLink(const velmod::LinkId&) const override { return true; }
  std::size_t QuestionsHeld() const override { return scheduler->waiting() + (running ? 1 : 0); }
  base::Status CheckAnswerWritable() const override { return base::Ok(); }
  bool AwaitsAcksTo(const aprs::CallSign&) const override { return false; }
  void Carry(velmod::Actions actions, velmod::TimePoint now) {
    for (auto& action : actions) {
      if (auto* schedule = std::get_if<velmod::ScheduleQuestion>(&action)) {
        Carry(scheduler->Add(std::move(schedule->taken), now), now);
      } else if (auto* look = std::get_if<velmod::LookUp>(&action)) {
        running = look->taken;
        Carry(scheduler->Started(look->taken), now);
      }
    }
  }
  // The question being answered: its first copies out.
  void Answered(velmod::TimePoint now) {
    if (!running) return;
    auto taken = std::move(*running);
    running.reset();
    Carry(scheduler->Went(taken, now), now);
  }
  velmod::AnswerScheduler* scheduler = nullptr;
  std::optional<velmod::TakenQuestion> running;
};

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

aprs::Packet Question(std::uint64_t i) {
  return {"OZ" + std::to_string(i % 5000) + "A", "APRS", {}, ":OZ9QTH   :oz7xyz{" + Number(i)};
}

void BM_ListenerFrame(benchmark::State& state) {
  QuietDaemon daemon;
  velmod::ListenerLimits limits;
  limits.sender_limit = 1000000;
  const station_folder::StationIdentity station{*aprs::CallSign::Parse("OZ9QTH"), {"APRS", {}}};
  velmod::AnswerScheduler scheduler(station, daemon);
  daemon.scheduler = &scheduler;
  velmod::Listener listener(station, daemon, limits);
  const auto now = std::chrono::steady_clock::now();
  const auto remembered = static_cast<std::uint64_t>(state.range(0));
  std::uint64_t i = 0;
  for (; i < remembered; ++i) {
    daemon.Carry(listener.OnPacket(Question(i), velmod::EngineLink(), now, {}), now);
    daemon.Answered(now);
  }
  for (auto _ : state) {
    // A new question, then its repeat: the two paths a heard question takes.
    const aprs::Packet packet = Question(i++);
    daemon.Carry(listener.OnPacket(packet, velmod::EngineLink(), now, {}), now);
    daemon.Answered(now);
    daemon.Carry(listener.OnPacket(packet, velmod::EngineLink(), now, {}), now);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
  state.counters["remembered"] = static_cast<double>(listener.remembered());
}
// A fixed number of iterations, so each run's memory stays near its size
// (it grows by one question per iteration).
BENCHMARK(BM_ListenerFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(20000)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
