// What keeping the positions heard costs: per position frame heard (read
// from the packet, then kept in a table of 100,000 or 1,000,000
// stations), the table's bytes per station at its bound (what the heap
// holds for it, full), and a station's line of the kept file made and
// read back.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "aprs/position.h"
#include "velmod/positions/heard_positions.h"
#include "velmod/positions/positions_file.h"

namespace {

std::string CallOf(int i) { return "N" + std::to_string(i % 10) + std::string(1, 'A' + i / 10 % 26) +
                                   std::string(1, 'A' + i / 260 % 26) + std::string(1, 'A' + i / 6760 % 26) + "-" +
                                   std::to_string(i / 175760 % 16); }

std::vector<aprs::CallSign> Calls(int n) {
  std::vector<aprs::CallSign> calls;
  for (int i = 0; i < n; ++i) calls.push_back(*aprs::CallSign::Parse(CallOf(i)));
  return calls;
}

void BM_HeardPositionFrame(benchmark::State& state) {
  const int stations = static_cast<int>(state.range(0));
  velmod::HeardPositions table(static_cast<std::size_t>(stations));
  std::vector<aprs::Packet> packets;
  for (int i = 0; i < 1000; ++i) {
    // Mic-E, uncompressed and compressed, as a channel carries them.
    if (i % 3 == 0) packets.push_back({CallOf(i), "UU2P00", {"WIDE1-1"}, "`&0Nl!/>"});
    if (i % 3 == 1) packets.push_back({CallOf(i), "APRS", {"WIDE1-1"}, "!5520.00N/01020.00E-PHG2360"});
    if (i % 3 == 2) packets.push_back({CallOf(i), "APRS", {"WIDE1-1"}, "=/5L!!<*e7> sT"});
  }
  // More calls than the table holds: the least recent go as new ones come.
  const auto calls = Calls(stations + stations / 2);
  std::size_t n = 0;
  for (auto _ : state) {
    const auto& packet = packets[n % packets.size()];
    if (const auto position = aprs::PositionOf(packet)) {
      table.Heard({calls[n % calls.size()], *position, velmod::WallTime{} + std::chrono::seconds(n), velmod::EngineLink()});
    }
    ++n;
  }
  // The table's bytes per station: what the heap holds for a full table
  // (a large block is mapped on its own, and counted apart).
  const auto held = [] {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const auto before = held();
  {
    velmod::HeardPositions full(static_cast<std::size_t>(stations));
    for (int i = 0; i < stations; ++i) {
      full.Heard({calls[static_cast<std::size_t>(i)], {55, 10, 0}, velmod::WallTime{}, velmod::EngineLink()});
    }
    state.counters["bytes_per_station"] = static_cast<double>(held() - before) / stations;
  }
}
BENCHMARK(BM_HeardPositionFrame)->Arg(100000)->Arg(1000000)->Iterations(3000000)->Repetitions(3)->ReportAggregatesOnly();

// A station's line of rcommand/velmod-positions.txt: made, and read back
// with its checks.
void BM_PositionsFileLine(benchmark::State& state) {
  const velmod::HeardPosition heard{*aprs::CallSign::Parse("OZ1ABC-12"), {55.123456666666667, -120.98765, 0},
                                    velmod::WallTime{} + std::chrono::seconds(1797500000), velmod::EngineLink(1)};
  const auto now = velmod::WallTime{} + std::chrono::seconds(1797508800);
  std::string line;
  for (auto _ : state) {
    line.clear();
    velmod::AppendPositionLine(line, heard);
    line.pop_back();
    benchmark::DoNotOptimize(velmod::ParsePositionLine(line, now));
  }
}
BENCHMARK(BM_PositionsFileLine)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
