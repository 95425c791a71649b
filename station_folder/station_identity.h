// Who the station is on the air: its call sign (settings line 1) and the
// path its messages go through (settings line 2), checked before anything is
// sent.
#pragma once

#include <string>
#include <vector>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "station_folder/station_folder.h"

namespace station_folder {

struct StationIdentity {
  aprs::CallSign call_sign;  // upper case, as on the air
  aprs::AddressPath path;   // destination and digipeaters

  // "APRS,WIDE2-2": the path as the log and the page write it.
  std::string path_text() const { return aprs::AddressText(path); }
  friend bool operator==(const StationIdentity& a, const StationIdentity& b) {
    return a.call_sign == b.call_sign && a.path_text() == b.path_text();
  }
};

// The identity from the folder's settings (station_folder/settings.h). The
// error names the file, the line and the value when they cannot be read or a
// value is wrong, and names the file the operator edits (also when the
// folder links to it) when line 1 is still the placeholder call sign: no
// station goes on the air as N0CALL.
base::Result<StationIdentity> ReadStationIdentity(const StationFolder& folder);
// The same from the settings file's first lines, read by the caller.
base::Result<StationIdentity> StationIdentityOfLines(const StationFolder& folder,
                                                     const std::vector<std::string>& settings_lines);

}  // namespace station_folder
