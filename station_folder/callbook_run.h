// The callbook's last run, kept beside the callbook as CALLBOOK.run
// (rcommand/qth.dat.run) by ordwin --sources and read by velmod for its
// page: when it ran, whether it compiled and why not, and for each source
// its last fetch and the fate of its last download. Text, one line a fact
// ("started", "ended", "result", "said", "source"), fields separated by
// tabs; a line of another kind is passed over, so that a later ordwin may
// say more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace station_folder {

struct CallbookRunSource {
  std::string kind, path;
  std::string url;              // where it is fetched from; empty: it is not
  std::int64_t fetched_at = 0;  // the last fetch, seconds since 1970 (UTC); 0: none
  std::string fetch;            // the last fetch: "unchanged", "downloaded", "failed"; empty: none
  std::string fetch_said;       // what it said (why it failed)
  std::string download;         // the last download: "waiting", "taken", "refused"; empty: none
  std::string download_said;    // why it was refused
  std::string date;             // YYYY-MM-DD of the data compiled from it; empty: unknown
  std::int64_t stations = 0;    // what the run took from it
};

struct CallbookRun {
  std::int64_t started = 0;  // seconds since 1970 (UTC); 0: no run is recorded
  std::int64_t ended = 0;    // 0: it has not ended (running, or stopped before its end)
  bool compiled = false;     // the callbook was written
  std::string said;          // what it did, or why it failed
  std::vector<CallbookRunSource> sources;
};

inline std::string CallbookRunPath(const std::string& callbook) { return callbook + ".run"; }
std::string CallbookRunText(const CallbookRun& run);
CallbookRun ParseCallbookRun(std::string_view text);

}  // namespace station_folder
