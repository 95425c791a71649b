// velmod --check: the station as the service would start it, checked
// without taking a question: the settings file, the callbook, the privacy
// and block lists read whole, what velmod must write (the station folder,
// its lock, the files it keeps and appends to), and each link reached (the engine answers its version request, a TNC opens, APRS-IS
// verifies the login). One line per thing checked; the problems name what
// to mend. The settings themselves are checked first (check_run).
#pragma once

#include <string>
#include <vector>

#include "station_folder/station_folder.h"
#include "velmod/core/check_line.h"
#include "velmod/settings/velmod_options.h"

namespace velmod_runtime {

// Reaches the links, each within a few seconds.
std::vector<CheckLine> CheckStation(const VelmodOptions& options, const station_folder::StationFolder& folder,
                                    const std::string& version);

// A note when the path's destination looks like a digipeater alias
// ("WIDE2-2" alone on line 2 is taken as the destination, not a path
// element); empty when it does not.
std::string DestinationNote(const std::string& settings_path, const aprs::AddressPath& path);

}  // namespace velmod_runtime
