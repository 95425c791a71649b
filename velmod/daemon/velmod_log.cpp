/*
 * Builds each log line from sanitized text and writes it to stderr, one path converting
 * windows-1252, the other leaving UTF-8 as it is.
 */
#include "velmod/daemon/velmod_log.h"

#include <cstdio>

#include "base/cp1252.h"
#include "base/sanitized.h"

namespace velmod_runtime {

std::string VelmodLogLine(std::string_view line) {
  return "velmod: " + base::Cp1252ToUtf8(base::Sanitized(line)) + "\n";
}

void VelmodSay(const std::string& line) { std::fputs(VelmodLogLine(line).c_str(), stderr); }

void VelmodSayUtf8(const std::string& line) {
  std::fputs(("velmod: " + base::Sanitized(line) + "\n").c_str(), stderr);
}

}  // namespace velmod_runtime
