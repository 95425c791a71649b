// velmod's log: one line per event on standard error, "velmod: " and the
// line. Heard text may hold anything; no control character (CR, LF above
// all) reaches the log, so no heard text can make a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace velmod_runtime {

// The line as it is logged: windows-1252 made UTF-8, control characters "?".
std::string VelmodLogLine(std::string_view line);

// Writes the line; a closed standard error is ignored (SIGPIPE is ignored):
// the station goes on answering.
void VelmodSay(const std::string& line);
// The same for a line that is UTF-8 already (a message about the command
// line or the environment, which hold UTF-8): a value shows as it came.
void VelmodSayUtf8(const std::string& line);

}  // namespace velmod_runtime
