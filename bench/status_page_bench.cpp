// What the status page costs its server's thread: the page of a busy week
// made once (HTML with its pictures, status.json, metrics), and the
// history written and read back, as the recorder does at each save and at
// a start.
#include <benchmark/benchmark.h>

#include <string>

#include "velmod/page/status_board.h"
#include "velmod/page/status_page.h"

namespace {

using std::chrono::hours;
using std::chrono::minutes;

const velmod::WallTime kNow = velmod::WallTime(std::chrono::seconds(1797379200));

std::string TimeText(velmod::WallTime at) { return std::to_string(at.time_since_epoch().count()); }

// A week of five questions an hour, 50 events, three links.
velmod::StatusBoard BusyWeek() {
  velmod::StatusBoard board;
  for (int h = 0; h < 168; ++h) {
    for (int q = 0; q < 5; ++q) board.QuestionTaken(kNow - hours(h) + minutes(q));
  }
  for (int i = 0; i < 50; ++i) {
    board.AddEvent({kNow - minutes(i), velmod::QuestionEventKind::Answered, "OZ" + std::to_string(i) + "ABC", "oz7xyz",
                    "OZ7XYZ - Jens Hansen - Storegade 1 - 5000 Odense C"});
  }
  std::vector<velmod::LinkView> links(3);
  links[0].name = "engine", links[1].name = "TNC", links[2].name = "APRS-IS";
  for (auto& link : links) link.up = true, link.problem.clear();
  board.SetLinks(links);
  return board;
}

// The same with the week's pictures full: every hour's outcomes and
// frames, 500 stations heard, links that went up and down, problems.
velmod::StatusBoard FullWeek() {
  velmod::StatusBoard board = BusyWeek();
  board.SetPictureSettings(12, true, false);
  for (int h = 0; h < 168; ++h) {
    const auto at = kNow - hours(h);
    board.AddEvent({at, velmod::QuestionEventKind::NotTaken, "OZ1ABC", "x", "queue full", {},
                    velmod::NotTakenReason::QueueFull});
    board.AddEvent({at, velmod::QuestionEventKind::PositionAnswered, "OZ1ABC", "OZ7XYZ p", "OZ7XYZ: JO65hs", {}});
    for (int f = 0; f < 20; ++f) board.RadioSent(at + std::chrono::seconds(f), velmod::EngineLink(), f % 3 == 0);
    if (h % 10 == 0) {
      auto links = board.Snapshot(kNow, kNow).links;
      links[h % 3].up = h % 20 == 0;
      board.SetLinks(links);
      board.TrackLinks(at);
    }
  }
  for (int i = 0; i < 500; ++i) {
    board.Heard({"OZ" + std::to_string(i) + "ST", 1.0 + i % 120, static_cast<double>(i * 7 % 360), i % 3 != 0,
                 kNow - minutes(i * 17)});
  }
  board.SetProblems("links", {{"link_down", "TNC", "TNC is down: link lost", "check it"}}, kNow);
  return board;
}

void BM_StatusPageBusyWeek(benchmark::State& state) {
  const velmod::StatusBoard board = BusyWeek();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto snapshot = board.Snapshot(kNow, kNow);
    bytes = velmod::StatusHtml(snapshot, TimeText).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["html_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StatusPageBusyWeek);

void BM_StatusPageFullWeek(benchmark::State& state) {
  const velmod::StatusBoard board = FullWeek();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto snapshot = board.Snapshot(kNow, kNow);
    bytes = velmod::StatusHtml(snapshot, TimeText).size() + velmod::StatusJson(snapshot, TimeText).size() +
            velmod::StatusMetrics(snapshot).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StatusPageFullWeek);

void BM_StatusHistorySaveAndLoad(benchmark::State& state) {
  const velmod::StatusBoard board = FullWeek();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = board.Serialize(kNow);
    velmod::StatusBoard loaded;
    benchmark::DoNotOptimize(loaded.Load(text, kNow));
    bytes = text.size();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StatusHistorySaveAndLoad);

}  // namespace
