// The beacon that tells the stations around that this one answers
// questions: an APRS status (">" TEXT) sent every so often on the links
// the operator names. Off unless VELMOD_BEACON names a link.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/result.h"
#include "velmod/core/link_id.h"
#include "velmod/core/setting_entry.h"

namespace velmod_runtime {

// Never more often than this on the radio, however it is set.
inline constexpr std::chrono::minutes MinBeaconInterval{10};

struct BeaconSetting {
  std::vector<velmod::Network> networks;  // each radio, APRS-IS; empty: no beacon
  std::string text = "QTH server: send a call sign";
  std::chrono::minutes every{30};
};

// VELMOD_BEACON ("radio", "aprs-is" or both, comma separated; unset or
// empty: off), VELMOD_BEACON_TEXT (printable ASCII, 1 to 62 characters, no
// "|" or "~"), VELMOD_BEACON_MINUTES (10 to 1440, default 30). The error
// names the variable and its value.
base::Result<BeaconSetting> ParseBeaconSetting(const base::Environment& environment);

// The beacon's settings as --help lists them.
const std::vector<SettingEntry>& BeaconSettingEntries();

}  // namespace velmod_runtime
