// What learning each station's client costs: per frame heard (its tocall or
// its Mic-E code read by the shipped client table, then kept for its
// sender in a memory of 20,000 stations), and that memory's bytes per
// station when full.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "velmod/answers/asker_clients.h"

namespace {

std::string CallOf(int i) { return "N" + std::to_string(i % 10) + std::string(1, 'A' + i / 10 % 26) +
                                   std::string(1, 'A' + i / 260 % 26) + std::string(1, 'A' + i / 6760 % 26) + "-" +
                                   std::to_string(i / 175760 % 16); }

velmod::ClientTable ShippedTable() {
  std::ifstream in(VELMO_CLIENT_TABLE);
  std::stringstream text;
  text << in.rdbuf();
  return velmod::ClientTable::Parse(text.str(), nullptr);
}

void BM_ClientHeard(benchmark::State& state) {
  constexpr int kStations = 20000;
  velmod::AskerClients clients(kStations);
  clients.SetTable(ShippedTable());
  std::vector<aprs::Packet> packets;
  for (int i = 0; i < 1000; ++i) {
    // What a channel carries: Mic-E positions with and without a device
    // code, positions and messages from programs, and traffic no client says.
    const std::string call = CallOf(i);
    if (i % 4 == 0) packets.push_back({call, "UU2P00", {"WIDE1-1"}, "`&0Nl!/>]\"4V}="});
    if (i % 4 == 1) packets.push_back({call, "APDR16", {"WIDE1-1"}, "!5520.00N/01020.00E-PHG2360"});
    if (i % 4 == 2) packets.push_back({call, "APX218", {"TCPIP*"}, "::OZ9QTH   :oz7xyz{12}"});
    if (i % 4 == 3) packets.push_back({call, "APRS", {"WIDE1-1"}, ">on the air"});
  }
  std::size_t n = 0;
  for (auto _ : state) {
    clients.Heard(packets[n % packets.size()]);
    ++n;
  }
  const auto before = mallinfo2().uordblks;
  {
    velmod::AskerMemory full(kStations);
    for (int i = 0; i < kStations; ++i) full.HeardClient(CallOf(i), static_cast<std::size_t>(i % 15));
    state.counters["bytes_per_station"] = static_cast<double>(mallinfo2().uordblks - before) / kStations;
  }
}
BENCHMARK(BM_ClientHeard)->Iterations(300000)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
