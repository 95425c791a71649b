// The request log "rcommand/qthserv.txt": one line per answered question.
// Its one writer (velmo) and its one reader (velmod's status page) are here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace station_folder {

// date "-" time " " the asking station padded to nine characters, the reply
// text, CR LF; all windows-1252.
std::string RequestLogLine(std::string_view date, std::string_view time, std::string_view asking_station,
                           std::string_view reply_text);

// The reply text of a log line when the line is for asking_station (velmo
// answers no asking station longer than nine characters); nullopt when it
// is not. Dates and times may hold spaces in some locales, so the line is
// read from the padded asking station on, not split at spaces.
std::optional<std::string> ReplyTextOfLogLine(std::string_view line, std::string_view asking_station);

// Appends the line with one write to a file opened for appending, so runs
// that end at the same moment never interleave or lose lines. A missing log
// is created. A write that does not complete is undone (the log is cut back
// to where the line began) and reported: the log never holds a partial
// line. The error names the log, also when it is no regular file.
base::Status AppendRequestLogLine(const std::string& path, std::string_view line);

}  // namespace station_folder
