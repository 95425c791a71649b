// velmod --check from start to end: the station chosen (check_target),
// entered as the user the service runs as (root becomes it, as systemd
// does), its settings read (each problem named with the file and the line
// that set it, all of them, not only the first), then the station
// checked (station_check). One line per thing checked, "ok:" or
// "PROBLEM:"; help only when asked.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "velmod/check/check_target.h"
#include "velmod/settings/velmod_options.h"

namespace velmod_runtime {

// The settings of `target` read as velmod reads them: the options, and a
// line for each setting that is wrong or misspelt, naming where it was
// set. A wrong setting is left out, so that the rest is checked as the
// service would run with it mended.
struct CheckedSettings {
  VelmodOptions options;
  std::vector<CheckLine> lines;
};
CheckedSettings CheckSettings(const CheckTarget& target);

// Prints the check of the station (`unit` names the service's unit, else
// as check_target says) to out; velmod::ExitStopped when all hold,
// velmod::ExitFileProblem when something does not.
int RunStationCheck(const std::optional<std::string>& unit, const std::string& version, std::FILE* out);

}  // namespace velmod_runtime
