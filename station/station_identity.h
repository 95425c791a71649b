// Who the station is on the air: its call sign (settings line 1) and the
// path its messages go through (settings line 2), checked before anything is
// sent.
#pragma once

#include <optional>
#include <string>

#include "aprs/callsign.h"
#include "station/station_folder.h"

namespace station {

struct StationIdentity {
  std::string call;         // upper case, as on the air
  aprs::AddressPath path;   // destination and digipeaters
  std::string path_text;    // the path as written, for messages

  friend bool operator==(const StationIdentity& a, const StationIdentity& b) {
    return a.call == b.call && a.path_text == b.path_text;
  }
};

// The identity from the folder's settings (station/settings.h). nullopt
// with *error (naming the file, the line and the value) when they cannot be
// read or a value is wrong.
std::optional<StationIdentity> ReadStationIdentity(const StationFolder& folder, std::string* error);

// Whether call is the placeholder N0CALL (any SSID) that example settings carry.
bool IsPlaceholderCall(const std::string& call);

}  // namespace station
