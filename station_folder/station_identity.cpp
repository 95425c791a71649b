/*
 * Turns checked settings into the call sign and path used on the air, and refuses the placeholder
 * call sign. Both public functions differ just in where the settings lines come from and share
 * IdentityOf for the rest.
 */
#include "station_folder/station_identity.h"

#include "station_folder/settings.h"
#include "station_folder/text_file.h"

namespace station_folder {

namespace {

// The unchecked dereferences below rely on this early return: settings without an error have
// passed SettingsOfLines, which tests both values with the same functions.
base::Result<StationIdentity> IdentityOf(const StationFolder& folder, const base::Result<Settings>& settings) {
  if (!settings) return settings.error();
  // ReadSettings has checked both values.
  StationIdentity identity{*aprs::CallSign::Parse(*aprs::NormalizeCallSign(settings->station_call_sign)),
                           *aprs::ParseAddressText(settings->send_address)};
  // The placeholder is a well-formed call sign, so the settings check lets it through and it needs
  // this test of its own.
  if (aprs::IsPlaceholderCallSign(identity.call_sign.text())) {
    return base::Error::Invalid(ShownPath(folder.settings()) + ": line 1 is still the placeholder call sign " +
                       identity.call_sign.text() + "; put the station's own call sign there before velmod goes on the air");
  }
  return identity;
}

}  // namespace

base::Result<StationIdentity> ReadStationIdentity(const StationFolder& folder) {
  return IdentityOf(folder, ReadSettings(folder.settings()));
}

base::Result<StationIdentity> StationIdentityOfLines(const StationFolder& folder,
                                                     const std::vector<std::string>& settings_lines) {
  return IdentityOf(folder, SettingsOfLines(folder.settings(), settings_lines));
}

}  // namespace station_folder
