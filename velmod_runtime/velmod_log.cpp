/*
 * Writes a log line to stderr: control bytes become '?' before the CP1252 text is turned into
 * UTF-8, so one call gives one line.
 */
#include "velmod_runtime/velmod_log.h"

#include <cstdio>

#include "base/cp1252.h"

namespace velmod_runtime {

std::string VelmodLogLine(std::string_view line) {
  std::string safe(line);
  for (char& c : safe) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return "velmod: " + base::Cp1252ToUtf8(safe) + "\n";
}

void VelmodSay(const std::string& line) { std::fputs(VelmodLogLine(line).c_str(), stderr); }

}  // namespace velmod_runtime
