// Throughput of the two whole-file passes: the lookup's scan of qth.dat and
// ordwin's conversion of a station list, in bytes per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/callbook.h"
#include "ordwin/compile_station_list.h"
#include "ordwin/station_list.h"
#include "velmo/lookup.h"
#include "qthfile/station_file.h"
#include "tests/temp_folder.h"

namespace {

constexpr std::uint64_t kStations = 200000;

// The input shared by the benchmarks that work on files: a generated station list and the station
// file compiled from it, both inside a temporary folder owned by this object.
struct Files {
  testing_support::TempFolder folder;
  std::string list = folder / "stations.txt";
  std::string stations = folder / "qth.dat";
  std::uint64_t list_bytes = 0;

  Files() {
    std::ofstream out(list, std::ios::binary);
    for (std::uint64_t i = 0; i < kStations; ++i) {
      const std::string line = bench::CallbookLine(i) + "\r\n";
      out << line;
      // Line ends are counted, so the total is the size of the list on disk.
      list_bytes += line.size();
    }
    // Closing flushes the stream's buffer. The compile opens the list by its path and would
    // otherwise miss the last lines.
    out.close();
    if (!ordwin::CompileStationList(list, stations)) std::abort();
  }
};

// The first caller builds the files, later ones reuse them. Each benchmark calls this before its
// timed loop, which keeps the setup out of the measurement.
Files& SharedFiles() {
  static Files files;
  return files;
}

// Every generated call sign contains a digit, so NOSUCH matches no station and the search cannot
// end early on a hit. Opening the file is part of the timed work.
void BM_ScanWholeFile(benchmark::State& state) {
  Files& files = SharedFiles();
  for (auto _ : state) {
    auto file = *qthfile::OpenStationFile(files.stations, qthfile::StationFileAccess::ReadOrCreate);
    benchmark::DoNotOptimize(velmo::FindStation(file, "NOSUCH"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStations * qthfile::StationRecordSize));
}
BENCHMARK(BM_ScanWholeFile)->Unit(benchmark::kMillisecond);

void BM_LookupLastStation(benchmark::State& state) {
  Files& files = SharedFiles();
  // Station 199999 has the call OE9LMBA and stands on the last line of the list.
  const std::string last = bench::CallSign(kStations - 1);
  for (auto _ : state) {
    velmo::LookupInput input{last, "OWNER", "OZ1ABC", "u", files.stations, files.folder / "log"};
    benchmark::DoNotOptimize(velmo::FindAnswer(input));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStations * qthfile::StationRecordSize));
}
BENCHMARK(BM_LookupLastStation)->Unit(benchmark::kMillisecond);

// Writes to a file of its own, leaving the shared station file as the lookups expect it. The rate
// is counted in bytes of list read, not of records written.
void BM_CompileStationList(benchmark::State& state) {
  Files& files = SharedFiles();
  const std::string out = files.folder / "out.dat";
  for (auto _ : state) benchmark::DoNotOptimize(ordwin::CompileStationList(files.list, out).ok());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files.list_bytes));
}
BENCHMARK(BM_CompileStationList)->Unit(benchmark::kMillisecond);

// The conversion alone, lines already in memory: what the compile costs
// apart from reading and writing files.
void BM_LinesToRecords(benchmark::State& state) {
  std::vector<std::string> lines;
  std::uint64_t bytes = 0;
  for (std::uint64_t i = 0; i < kStations; ++i) {
    lines.push_back(bench::CallbookLine(i));
    bytes += lines.back().size();
  }
  // One buffer is overwritten for each line. ClobberMemory makes the compiler treat those writes
  // as needed, although nothing here reads the record.
  char record[qthfile::StationRecordSize];
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(ordwin::FillRecordFromLine(line, record));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LinesToRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
