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
// is created. A write that does not complete is undone (the log is cut back
// to where the line began) and reported: the log never holds a partial
// line. Throws stationdb::FileError naming the log, also when it is no
// regular file.
void AppendRequestLogLine(const std::string& path, std::string_view line);

}  // namespace station
