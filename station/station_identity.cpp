/*
 * Builds the station's identity from the settings file, turning the FileError of a failed read
 * into nullopt and an error text.
 */
#include "station/station_identity.h"

#include "station/settings.h"
#include "stationdb/file_error.h"

namespace station {

std::optional<StationIdentity> ReadStationIdentity(const StationFolder& folder, std::string* error) {
  Settings settings;
  try {
    settings = ReadSettings(folder.settings());
  } catch (const stationdb::FileError& failure) {
    *error = failure.what();
    return std::nullopt;
  }
  // ReadSettings has checked both values.
  std::string path_error;
  // Dereferencing without a test relies on ReadSettings, which throws unless these same two
  // parsers accept the values.
  return StationIdentity{*aprs::NormalizeCallsign(settings.register_name),
                         *aprs::ParseAddressText(settings.send_address, &path_error), settings.send_address};
}

// The comparison is case-sensitive, so call must already be in upper case.
bool IsPlaceholderCall(const std::string& call) { return call == "N0CALL" || call.starts_with("N0CALL-"); }

}  // namespace station
