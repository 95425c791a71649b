// What `velmod --check` checks, and as whom, decided as an operator
// expects of `sshd -t`: the station the service runs when asked for it
// (--unit), when run as root or as the service's user outside a station
// folder of its own, or in the service's own folder; the station folder
// it runs in otherwise. The service's station is read from its systemd
// unit as systemd reads it: the unit and its drop-ins (systemctl edit),
// its WorkingDirectory=, User= and Group=, its Environment= and each
// EnvironmentFile= (velmod.conf), so that each setting is named with the
// file and line that set it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "velmod/check/service_unit.h"
#include "velmod/check/station_check.h"

namespace velmod_runtime {

struct CheckTarget {
  bool service = false;        // the service's station, as its unit runs it
  std::string folder;          // the station folder; empty: the one here
  std::string user, group;     // the service's; empty: the user who runs the check
  std::map<std::string, std::string> environment;  // the settings it runs with
  std::map<std::string, std::string> origin;       // where each was set: "FILE line N"
  std::vector<CheckLine> lines;  // what reading the unit and its files found
};

// Where systemd looks for a unit, the first found holding it.
const std::vector<std::string>& UnitFolders();
// The installed velmod.service; nullopt when none is installed.
std::optional<std::string> InstalledUnit();

// The service's station as the unit at `path` runs it, with the drop-ins
// of `<unit>.d` in each of `dropin_folders` (a name found in an earlier
// folder hides the same name in a later one).
CheckTarget ServiceTarget(const std::string& path, const std::vector<std::string>& dropin_folders);

// What to check: `unit` when given, else as the header says, from the
// folder here (`here`, absolute) and the caller's environment.
CheckTarget ChooseCheckTarget(const std::optional<std::string>& unit, const std::string& here,
                              const std::vector<std::string>& caller_environment);

}  // namespace velmod_runtime
