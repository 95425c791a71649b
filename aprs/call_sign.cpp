/*
 * Checks and normalizes station names and digipeater paths. CallSign::Parse takes the looser APRS
 * form, while NormalizeCallSign enforces the AX.25 form and is what ParseAddressText applies to
 * each item of a path. Both raise letters to upper case, so later comparisons can be plain string
 * comparisons.
 */
#include "aprs/call_sign.h"

#include <algorithm>
#include <sstream>

#include "base/trim.h"

namespace aprs {

std::optional<CallSign> CallSign::Parse(std::string_view text) {
  if (text.empty() || text.size() > MaxLength) return std::nullopt;
  std::string call;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // A dash is accepted at any position here, so "A-B-C" is a CallSign although NormalizeCallSign
    // refuses it.
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
    call += c;
  }
  return CallSign(std::move(call));
}

std::optional<std::string> NormalizeCallSign(std::string_view text) {
  const auto dash = text.find('-');
  // Without a dash the count is npos and base is the whole text.
  const std::string_view base = text.substr(0, dash);
  if (base.empty() || base.size() > 6) return std::nullopt;
  std::string call;
  for (char c : base) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9')) return std::nullopt;
    call += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (dash != std::string_view::npos) {
    const std::string_view ssid = text.substr(dash + 1);
    // "-0" passes but "-05" does not. The two-character limit also keeps the number small for
    // stoi.
    if (ssid.empty() || ssid.size() > 2 || (ssid.size() == 2 && ssid[0] == '0')) return std::nullopt;
    if (!std::all_of(ssid.begin(), ssid.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    if (std::stoi(std::string(ssid)) > 15) return std::nullopt;
    // An explicit "-0" is kept, so "N0CALL" and "N0CALL-0" normalize to different strings.
    call += '-';
    call += ssid;
  }
  return call;
}

base::Result<AddressPath> ParseAddressText(std::string_view text) {
  AddressPath path;
  bool first = true;
  std::size_t start = 0;
  // The body runs at least once and once more after a trailing comma, so an empty text and "APRS,"
  // both end in the error for an empty item.
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string_view item =
        base::Trim(text.substr(start, comma == std::string_view::npos ? comma : comma - start), " \t");
    const auto call = NormalizeCallSign(item);
    if (!call) {
      std::ostringstream message;  // (string concatenation here trips a false GCC 12 -Wrestrict)
      message << '"' << item << "\" in the address \"" << text << "\" is not a valid AX.25 address";
      return base::Error(message.str());
    }
    if (first) {
      path.destination = *call;
      first = false;
    } else {
      path.digipeaters.push_back(*call);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Counted after the whole text is read, so an invalid item is reported ahead of an excess of
  // digipeaters.
  if (path.digipeaters.size() > MaxDigipeaters) {
    return base::Error("the address \"" + std::string(text) + "\" has " + std::to_string(path.digipeaters.size()) +
                       " digipeaters; at most " + std::to_string(MaxDigipeaters) + " fit in a frame");
  }
  return path;
}

bool IsPlaceholderCallSign(std::string_view call_sign) {
  // The dash in the prefix keeps a longer call such as "N0CALLX" from matching.
  return call_sign == "N0CALL" || call_sign.starts_with("N0CALL-");
}

std::string AddressText(const AddressPath& path) {
  std::string text = path.destination;
  for (const auto& digipeater : path.digipeaters) text += "," + digipeater;
  return text;
}

}  // namespace aprs
