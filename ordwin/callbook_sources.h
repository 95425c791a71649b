// ordwin --sources FILE (and --fetch): the callbook compiled from the
// sources FILE names, as the package's weekly service runs it.
//   - With --fetch, each source that names its address is fetched first
//     (ordwin/fetch_sources.h) to PATH.new beside its file.
//   - A download waiting is read in place of its source's file and
//     checked: it must read as its kind (the archive opens, its entries
//     are there, its rows are whole) and give at least half the stations
//     the source gave the callbook last, unless --allow-fewer. One that
//     fails is refused (kept as PATH.refused, said why), and the source's
//     old file is compiled in its place.
//   - A callbook that would hold fewer than half the stations of the one
//     it replaces, or none, is refused unless --allow-fewer: the old one
//     is kept.
//   - Only once the callbook is written does a download take its
//     source's file's place.
// What the run did is kept beside the callbook (CALLBOOK.run, read by
// velmod for its page): when, what each source's fetch and download
// came to, and whether it compiled and why not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ordwin/command_line.h"
#include "ordwin/fetch_sources.h"

namespace ordwin {

struct CallbookSettings {
  std::string sources_file;
  std::string output;      // the callbook
  bool fetch = false;      // --fetch
  bool compile = true;     // --sources (--fetch alone only fetches)
  bool check_only = false;  // --check: read and checked, nothing taken, nothing written
  bool allow_fewer = false;
  bool verbose = false;
  FetchLimits limits;
};

struct CallbookHooks {
  Fetcher fetch;
  // Compiles (or, with --check, checks) the station list at list to the
  // callbook, saying its problems; ordwin's status, and why it failed.
  std::function<int(const std::string& list, std::string* failure)> compile;
  std::function<void(const std::string& line)> say;
  std::function<std::int64_t()> now;  // seconds since 1970 (UTC)
};

// ordwin's exit status (ordwin/exit_status.h).
int RunCallbook(const CallbookSettings& settings, const CallbookHooks& hooks);

// Why a list of `stations` may not replace one of `last` stations: none,
// or fewer than half; empty when it may.
std::string FarFewer(std::int64_t last, std::int64_t stations);

}  // namespace ordwin
