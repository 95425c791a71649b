/*
 * Reads the beacon's three variables into a BeaconSetting, starting from the struct's defaults and
 * stopping at the first value that does not pass. The links come first: without them the beacon is
 * off, and a bad text or interval goes unreported.
 */
#include "velmod/air/beacon_setting.h"

#include <algorithm>

#include "base/sanitized.h"
#include "base/trim.h"
#include "base/whole_number.h"

namespace velmod_runtime {

base::Result<BeaconSetting> ParseBeaconSetting(const base::Environment& environment) {
  BeaconSetting setting;
  const char* links = environment("VELMOD_BEACON");
  if (!links || !*links) return setting;
  std::string_view rest(links);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view name = base::Trim(rest.substr(0, comma));
    // "radio, aprs-is" gives "radio", then "aprs-is" with its space trimmed. A comma at the very
    // end is accepted, as rest is then empty; a leading or doubled one gives an empty name, which
    // is refused.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // Any name but radio becomes AprsIs here, so the test below must come before network is used.
    const auto network = name == "radio" ? velmod::Network::Radio : velmod::Network::AprsIs;
    if (name != "radio" && name != "aprs-is") {
      return base::Error::Invalid("VELMOD_BEACON=\"" + base::Sanitized(links) + "\" names a link other than radio and aprs-is");
    }
    // "radio,radio" gives one entry, so networks holds no duplicates.
    if (std::find(setting.networks.begin(), setting.networks.end(), network) == setting.networks.end()) {
      setting.networks.push_back(network);
    }
  }
  if (const char* text = environment("VELMOD_BEACON_TEXT"); text && *text) {
    const std::string value = text;
    // A byte above 0x7F fails whether char is signed (negative, so below 0x20) or unsigned.
    const bool fits = value.size() <= 62 && std::all_of(value.begin(), value.end(), [](char c) {
      return c >= 0x20 && c < 0x7F && c != '|' && c != '~';
    });
    if (!fits) {
      return base::Error::Invalid("VELMOD_BEACON_TEXT=\"" + base::Sanitized(value) +
                         "\" is no status text (printable ASCII, at most 62 characters, no | or ~)");
    }
    setting.text = value;
  }
  const auto minutes = base::WholeNumberFromEnvironment(environment, "VELMOD_BEACON_MINUTES",
                                                        MinBeaconInterval.count(), 1440, setting.every.count(), "min");
  if (!minutes) return minutes.error();
  setting.every = std::chrono::minutes(*minutes);
  return setting;
}

const std::vector<SettingEntry>& BeaconSettingEntries() {
  static const std::vector<SettingEntry> entries = {
      {{"VELMOD_BEACON"}, "a beacon announcing the service: radio, aprs-is or both (default none)"},
      {{"VELMOD_BEACON_MINUTES"}, "its interval, 10 to 1440 minutes (default 30)"},
      {{"VELMOD_BEACON_TEXT"}, "its status text (default \"QTH server: send a call sign\")"},
  };
  return entries;
}

}  // namespace velmod_runtime
