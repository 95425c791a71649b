// What keeping the positions heard costs: per position frame heard (read
// from the packet, then kept in a table of 100,000 stations), and the
// table's bytes per station at 100,000 stations.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "aprs/position.h"
#include "velmod/heard_positions.h"

namespace {

std::string CallOf(int i) { return "N" + std::to_string(i % 10) + std::string(1, 'A' + i / 10 % 26) +
                                   std::string(1, 'A' + i / 260 % 26) + std::string(1, 'A' + i / 6760 % 26) + "-" +
                                   std::to_string(i / 175760 % 16); }

void BM_HeardPositionFrame(benchmark::State& state) {
  constexpr int kStations = 100000;
  velmod::HeardPositions table(kStations);
  std::vector<aprs::Packet> packets;
  for (int i = 0; i < 1000; ++i) {
    // Mic-E, uncompressed and compressed, as a channel carries them.
    if (i % 3 == 0) packets.push_back({CallOf(i), "UU2P00", {"WIDE1-1"}, "`&0Nl!/>"});
    if (i % 3 == 1) packets.push_back({CallOf(i), "APRS", {"WIDE1-1"}, "!5520.00N/01020.00E-PHG2360"});
    if (i % 3 == 2) packets.push_back({CallOf(i), "APRS", {"WIDE1-1"}, "=/5L!!<*e7> sT"});
  }
  std::vector<aprs::CallSign> calls;
  for (int i = 0; i < kStations; ++i) calls.push_back(*aprs::CallSign::Parse(CallOf(i)));
  std::size_t n = 0;
  for (auto _ : state) {
    const auto& packet = packets[n % packets.size()];
    if (const auto position = aprs::PositionOf(packet)) {
      table.Heard({calls[n % calls.size()], *position, velmod::WallTime{} + std::chrono::seconds(n), velmod::EngineLink()});
    }
    ++n;
  }
  // The table's bytes per station: what the heap holds for a full table.
  const auto before = mallinfo2().uordblks;
  {
    velmod::HeardPositions full(kStations);
    for (int i = 0; i < kStations; ++i) {
      full.Heard({calls[static_cast<std::size_t>(i)], {55, 10, 0}, velmod::WallTime{}, velmod::EngineLink()});
    }
    state.counters["bytes_per_station"] = static_cast<double>(mallinfo2().uordblks - before) / kStations;
  }
}
BENCHMARK(BM_HeardPositionFrame)->Iterations(300000)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
