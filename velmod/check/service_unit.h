// What velmod --check needs of the systemd unit that runs velmod (its
// [Service] section, with the drop-ins systemctl edit makes): the station
// folder (WorkingDirectory=), the user and group, the environment
// (Environment=, then each EnvironmentFile=), read as systemd reads them
// (systemd.syntax(7): comments, lines continued with a backslash, quoted
// words and C escapes, an empty assignment that resets a list).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmod_runtime {

struct ServiceUnit {
  std::string working_directory;
  bool working_directory_may_be_missing = false;  // "-/path"
  std::string user, group;
  std::vector<std::string> environment;  // "NAME=value", in the order set
  struct EnvironmentFile {
    std::string path;
    bool may_be_missing = false;  // "-/path"
  };
  std::vector<EnvironmentFile> environment_files;
};

// The unit's text, or a drop-in's, applied over what `unit` holds; what
// systemd would ignore is said in `problems`, each beginning with `name`
// and the line.
void ApplyUnitText(ServiceUnit& unit, std::string_view text, const std::string& name,
                   std::vector<std::string>& problems);

// A value's words as Environment= splits them: blanks between words,
// '...' and "..." around one, C escapes (\n, \t, \s, \\, \", \x41 ...).
std::vector<std::string> UnitWords(std::string_view value);

}  // namespace velmod_runtime
