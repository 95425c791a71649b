// What ordwin keeps beside the callbook, as the page shows it: the
// sources it was made from (qth.dat.sources) and the last run of its
// sources (qth.dat.run: when, each source's fetch and download, whether it
// compiled and why not), and for a source older than the operator allows,
// what brings it up to date.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velmod/page/status_board.h"

namespace velmod_runtime {

// The weekly timer's period, and how long a run may take before a run that
// never ended is taken for one stopped.
inline constexpr auto CallbookRunEvery = std::chrono::days(7);
inline constexpr auto CallbookRunTakesAtMost = std::chrono::hours(6);

// KIND TAB PATH TAB STATIONS TAB DATE lines.
std::vector<velmod::CallbookSource> ParseCallbookSources(std::string_view text);

// The run kept in run_text, its sources' fetches merged into sources (by
// path; a source only the run names, as when it failed before its first
// compile, is added). now: for the next run and whether it is overdue.
velmod::CallbookRunView MergeCallbookRun(std::string_view run_text, std::vector<velmod::CallbookSource>& sources,
                                         velmod::WallTime now);

// For a stale source: what brings it up to date, in words.
std::string StaleFix(const velmod::CallbookSource& source);

}  // namespace velmod_runtime
