// The request log "rcommand/qthserv.txt": one line per completed run.
#pragma once

#include <string>
#include <string_view>

namespace station {

// date "-" time " " the asking station padded to nine characters, the reply
// text, CR LF; all windows-1252.
std::string RequestLogLine(std::string_view date, std::string_view time, std::string_view asking_station,
                           std::string_view reply_text);

// Appends the line with one write to a file opened for appending, so runs
// that end at the same moment never interleave or lose lines. A missing log
// is created. Throws stationdb::FileError naming the log.
void AppendRequestLogLine(const std::string& path, std::string_view line);

}  // namespace station
