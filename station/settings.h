// The settings file, rcommand/rcsetup.txt: the station's own three lines.
#pragma once

#include <string>

namespace station {

// The three lines of the settings file, each taken whole: no trimming, no
// change of case; windows-1252.
struct Settings {
  std::string register_name;  // line 1: the station's call sign, registered with the engine
  std::string send_address;   // line 2: the destination and digipeaters of every reply
  std::string owner_call;     // line 3: the owner's call sign, who may ask for the count
};

// Throws stationdb::FileError (naming the file) when the file is missing,
// unreadable or has fewer than three lines.
Settings ReadSettings(const std::string& path);

}  // namespace station
