// The request log kept only as long as the operator wants: lines older
// than a cut-off removed, the file replaced whole, and the number removed
// kept beside it (rcommand/qthserv-removed.txt) so that the owner's count
// still counts every request answered since the station began.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace station_folder {

using WallTime = std::chrono::system_clock::time_point;
// When a log line was written, read from its date; nullopt when the line's
// date cannot be read (such a line is kept).
using LogLineTime = std::function<std::optional<WallTime>(std::string_view line)>;

// The lines removed from the log at log_path so far, as the file at
// removed_path says; 0 when it does not exist. The file holds the total
// together with the identity of the log it belongs to, written before that
// log takes the old one's place: a removal cut off between the two is
// counted as not done, so the total is right whenever the run stops.
base::Result<std::uint64_t> RemovedLogLines(const std::string& removed_path, const std::string& log_path);

struct LogPruning {
  std::uint64_t removed = 0;  // lines removed now
  std::uint64_t kept = 0;     // lines the log holds now
};

// Removes the lines written before cutoff. A line whose time cannot be
// read is kept. Nothing is written when nothing is to be removed. A line
// appended while the log is replaced (a velmo ending then) is carried into
// the new log, not lost.
base::Result<LogPruning> PruneRequestLog(const std::string& log_path, const std::string& removed_path,
                                         const LogLineTime& time_of, WallTime cutoff);

}  // namespace station_folder
