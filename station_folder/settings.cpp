#include "station_folder/settings.h"

#include "aprs/call_sign.h"
#include "base/cp1252.h"
#include "base/sanitized.h"
#include "base/trim.h"
#include "station_folder/text_file.h"

namespace station_folder {
namespace {

// The value is sanitized and converted from windows-1252 to UTF-8 before it goes into the message,
// so control characters in the file do not reach the operator's screen.
base::Status CheckCallSign(const std::string& path, int line, const char* what, const char* example,
                           const std::string& value) {
  if (aprs::NormalizeCallSign(value)) return base::Ok();
  return base::Error::Invalid(path + ": line " + std::to_string(line) + " (" + what + ") \"" +
                     base::Cp1252ToUtf8(base::Sanitized(value)) +
                     "\" is not a valid AX.25 call sign (1 to 6 letters or digits, optionally -0 to -15); it holds " +
                     example + ". The file is three lines and no comments (rcsetup.txt.example says what each "
                     "line holds)");
}

}  // namespace

base::Result<Settings> ReadSettings(const std::string& path) {
  // Read where it is, so that every message names the file the operator edits.
  const auto lines = ReadFirstLines(ShownPath(path), 3);
  if (!lines) return lines.error();
  // Passes the original path, not the shown one: SettingsOfLines resolves the link itself, and a
  // second pass would follow a further link.
  return SettingsOfLines(path, *lines);
}

base::Result<Settings> SettingsOfLines(const std::string& link, const std::vector<std::string>& text) {
  const std::string path = ShownPath(link);
  if (text.size() < 3) {
    return base::Error::Invalid(path + ": has " + std::to_string(text.size()) +
                       " lines; it needs three (call sign, address and path, owner's call sign)");
  }
  // Trimming comes before the checks, so spaces around a value are no error.
  Settings settings{std::string(base::Trim(text[0])), std::string(base::Trim(text[1])), std::string(base::Trim(text[2]))};
  if (auto checked = CheckCallSign(path, 1, "the station's call sign",
                                   "the call sign the station answers as, with its SSID, e.g. OZ9QTH-10",
                                   settings.station_call_sign);
      !checked) {
    return checked.error();
  }
  if (const auto send_path = aprs::ParseAddressText(settings.send_address); !send_path) {
    return base::Error::Invalid(path + ": line 2 (destination and path): " +
                       base::Cp1252ToUtf8(base::Sanitized(send_path.error().message())) +
                       "; it holds the answers' destination, then their digipeater path, e.g. APZVLM,WIDE2-2");
  }
  if (auto checked = CheckCallSign(path, 3, "the owner's call sign",
                                   "the call sign of the station's owner, who may ask \"antal\", e.g. OZ1OWN",
                                   settings.owner_call_sign);
      !checked) {
    return checked.error();
  }
  // The values are returned as typed apart from the trimming; a caller that needs the normalized
  // call sign has to normalize it again.
  return settings;
}

}  // namespace station_folder
