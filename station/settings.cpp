/*
 * Reads the station's three settings lines, trims them and checks them before handing them on. The
 * two call signs go through CheckCallSign and the middle line must parse as an address; the first
 * failure is thrown as a FileError. A caller that gets Settings back can therefore parse the same
 * values again without meeting an error.
 */
#include "station/settings.h"

#include "aprs/callsign.h"
#include "station/request_file.h"
#include "station/text_file.h"
#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"
#include "stationdb/trim.h"

namespace station {
namespace {

void CheckCallSign(const std::string& path, int line, const char* what, const std::string& value) {
  if (aprs::NormalizeCallsign(value)) return;
  throw stationdb::FileError(path + ": line " + std::to_string(line) + " (" + what + ") \"" +
                             stationdb::Cp1252ToUtf8(Sanitized(value)) +
                             "\" is not a valid AX.25 call sign (1 to 6 letters or digits, optionally -0 to -15)");
}

}  // namespace

Settings ReadSettings(const std::string& path) {
  const auto lines = ReadFirstLines(path, 3);
  // Blank lines count as lines, so an empty third line passes this test and is judged by
  // CheckCallSign.
  if (lines.size() < 3) {
    throw stationdb::FileError(path + ": has " + std::to_string(lines.size()) +
                               " lines; it needs three (call sign, address and path, owner's call sign)");
  }
  Settings settings{std::string(stationdb::Trim(lines[0])), std::string(stationdb::Trim(lines[1])),
                    std::string(stationdb::Trim(lines[2]))};
  CheckCallSign(path, 1, "the station's call sign", settings.register_name);
  std::string error;
  // Parsed only as a check: the result is dropped and the settings keep the text.
  if (!aprs::ParseAddressText(settings.send_address, &error)) {
    throw stationdb::FileError(path + ": line 2 (destination and path): " + stationdb::Cp1252ToUtf8(Sanitized(error)));
  }
  CheckCallSign(path, 3, "the owner's call sign", settings.owner_call);
  return settings;
}

}  // namespace station
