#include "station/station_identity.h"

#include "station/settings.h"
#include "stationdb/cp1252.h"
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
  const auto call = aprs::NormalizeCallsign(settings.register_name);
  if (!call) {
    *error = folder.settings() + ": line 1 \"" + stationdb::Cp1252ToUtf8(settings.register_name) +
             "\" is not a valid AX.25 call sign";
    return std::nullopt;
  }
  std::string path_error;
  auto path = aprs::ParseAddressText(settings.send_address, &path_error);
  if (!path) {
    *error = folder.settings() + ": line 2: " + path_error;
    return std::nullopt;
  }
  return StationIdentity{*call, std::move(*path), settings.send_address};
}

bool IsPlaceholderCall(const std::string& call) { return call == "N0CALL" || call.starts_with("N0CALL-"); }

}  // namespace station
