// velmod's cost per heard frame, with its memory of answered questions
// holding 1,000 to 100,000 entries: the cost must stay flat as it fills.
#include <benchmark/benchmark.h>

#include <string>

#include "aprs/ax25_frame.h"
#include "velmod/listener.h"

namespace {

// Takes every question and ends each velmo at once, so the queue never fills.
struct QuietActions : velmod::ListenerActions {
  base::Status SendMessage(velmod::Via, const std::string&) override { return base::Ok(); }
  base::Status PrepareRequest(velmod::QuestionId, const station_folder::HeardQuestion&) override { return base::Ok(); }
  base::Status StartVelmo(velmod::QuestionId, const station_folder::HeardQuestion&, const std::string&,
                          velmod::Via) override {
    return base::Ok();
  }
  void DiscardRequest(velmod::QuestionId) override {}
  void StopVelmo(bool) override {}
  void Report(const std::string&) override {}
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

aprs::Ax25Frame Question(std::uint64_t i) {
  aprs::Ax25Frame frame;
  frame.destination = "APRS";
  frame.source = "OZ" + std::to_string(i % 5000) + "A";
  frame.control = 0x03;
  frame.pid = 0xF0;
  frame.info = ":OZ9QTH   :oz7xyz{" + Number(i);
  return frame;
}

void BM_ListenerFrame(benchmark::State& state) {
  QuietActions actions;
  velmod::ListenerLimits limits;
  limits.sender_limit = 1000000;
  velmod::Listener listener("OZ9QTH", actions, limits);
  const auto now = std::chrono::steady_clock::now();
  const auto remembered = static_cast<std::uint64_t>(state.range(0));
  std::uint64_t i = 0;
  for (; i < remembered; ++i) {
    listener.OnFrame(Question(i), now, "now");
    listener.OnVelmoEnded(velmod::VelmoEnding::Exited(0), now);
  }
  for (auto _ : state) {
    // A new question, then its repeat: the two paths a heard question takes.
    const aprs::Ax25Frame frame = Question(i++);
    listener.OnFrame(frame, now, "now");
    listener.OnVelmoEnded(velmod::VelmoEnding::Exited(0), now);
    listener.OnFrame(frame, now, "now");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
  state.counters["remembered"] = static_cast<double>(listener.remembered());
}
// A fixed number of iterations, so each run's memory stays near its size
// (it grows by one question per iteration).
BENCHMARK(BM_ListenerFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(20000)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
