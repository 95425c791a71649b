// The settings file, rcommand/rcsetup.txt: the station's own three lines.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace station_folder {

// The three lines of the settings file, without spaces around them (call
// signs and paths hold none); windows-1252.
struct Settings {
  std::string station_call_sign;  // line 1: the station's call sign, registered with the engine
  std::string send_address;   // line 2: the destination and digipeaters of every reply
  std::string owner_call_sign;     // line 3: the owner's call sign, who may ask for the count
};

// Reads and checks the settings: line 1 and line 3 must be AX.25 call signs,
// line 2 a destination with at most eight digipeaters. The error names the
// file, the line and the value when the file is missing, unreadable, has
// fewer than three lines or a value is wrong, so that nothing is sent from a
// station whose settings are wrong.
base::Result<Settings> ReadSettings(const std::string& path);
// The same check of the settings file's first lines, read by the caller.
base::Result<Settings> SettingsOfLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace station_folder
