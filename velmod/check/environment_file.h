// A systemd EnvironmentFile read as systemd reads it (systemd.exec(5)), so
// that velmod --check sees the settings the service gets: one assignment a
// line, "#" or ";" first on a line begins a comment, blanks around the
// name and the value are dropped, interior ones kept (the beacon text
// "QTH server: send a call sign" needs no quotes); a value may be quoted
// in '...' or "..." (and span lines), a backslash keeps the next
// character, a line ending in a backslash goes on on the next. A name
// that is no variable's (a byte order mark before the first, "export X")
// makes its line one systemd ignores: it is named.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmod_runtime {

struct EnvironmentAssignment {
  std::string name, value;
  std::size_t line = 0;  // where it begins, from 1
  friend bool operator==(const EnvironmentAssignment&, const EnvironmentAssignment&) = default;
};

struct EnvironmentFileText {
  std::vector<EnvironmentAssignment> assignments;  // in the file's order
  // The assignments systemd ignores, each with what is wrong.
  std::vector<EnvironmentAssignment> ignored;
  std::vector<std::string> why_ignored;
};
EnvironmentFileText ParseEnvironmentFile(std::string_view text);

// Whether name can be an environment variable's: letters, digits and "_",
// not beginning with a digit.
bool IsVariableName(std::string_view name);

}  // namespace velmod_runtime
