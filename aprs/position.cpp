#include "aprs/position.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace aprs {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "DDMM.hh" (latitude, 2 degree digits) or "DDDMM.hh" (longitude, 3) in
// hundredths of a minute, spaces standing for digits left out from the
// right (read as zeros); nullopt when it is not that form. *blanked: how
// many digits were left out.
std::optional<long> Hundredths(std::string_view text, std::size_t degree_digits, int* blanked) {
  if (text.size() != degree_digits + 5 || text[degree_digits + 2] != '.') return std::nullopt;
  int value[8] = {};
  int blanks = 0, digits = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == degree_digits + 2) continue;
    const char c = text[i];
    if (c == ' ') {
      ++blanks;
    } else if (IsDigit(c) && blanks == 0) {
      value[digits] = c - '0';
    } else {
      return std::nullopt;  // a digit after a blank, or no digit at all
    }
    ++digits;
  }
  if (blanks > 4) return std::nullopt;
  *blanked = blanks;
  long degrees = 0;
  for (std::size_t i = 0; i < degree_digits; ++i) degrees = degrees * 10 + value[i];
  const long hundredths = value[degree_digits] * 1000 + value[degree_digits + 1] * 100 +
                          value[degree_digits + 2] * 10 + value[degree_digits + 3];
  if (hundredths >= 6000) return std::nullopt;
  return degrees * 6000 + hundredths;
}

// The sender's precision, the same for latitude and longitude (a sender
// that leaves out digits of the latitude leaves the longitude as vague,
// whatever digits it gives there): the middle of the box that `blanks`
// digits left out leave, in degrees. The box lies within the sender's
// Maidenhead square (a square is whole degrees), so the middle never
// moves the station to a neighbouring one; held as hundredths of a minute
// to the end, the degrees are the nearest double to the exact value.
double BoxMiddleDegrees(long hundredths, int blanks) {
  static constexpr long kUnit[] = {1, 10, 100, 1000, 6000};  // hundredths of a minute
  const long unit = kUnit[blanks];
  return static_cast<double>(hundredths - hundredths % unit + unit / 2) / 6000.0;
}

bool InRange(const Position& p) { return std::fabs(p.latitude) <= 90 && std::fabs(p.longitude) <= 180; }

// "4903.50N/07201.75W": 19 characters with the symbol's two.
std::optional<Position> Uncompressed(std::string_view text) {
  if (text.size() < 19) return std::nullopt;
  int lat_blanks = 0, lon_blanks = 0;
  const auto lat = Hundredths(text.substr(0, 7), 2, &lat_blanks);
  const auto lon = Hundredths(text.substr(9, 8), 3, &lon_blanks);
  const char ns = text[7], ew = text[17];
  if (!lat || !lon || (ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return std::nullopt;
  const int blanks = std::max(lat_blanks, lon_blanks);
  const double latitude = BoxMiddleDegrees(*lat, blanks), longitude = BoxMiddleDegrees(*lon, blanks);
  Position p{ns == 'N' ? latitude : -latitude, ew == 'E' ? longitude : -longitude, blanks};
  if (!InRange(p)) return std::nullopt;
  return p;
}

// The symbol table and 4 + 4 base-91 characters ("/5L!!<*e7>7P[").
std::optional<Position> Compressed(std::string_view text) {
  if (text.size() < 13) return std::nullopt;
  const char table = text[0];
  if (!(table == '/' || table == '\\' || (table >= 'A' && table <= 'Z') || (table >= 'a' && table <= 'j'))) {
    return std::nullopt;
  }
  const auto base91 = [&](std::size_t at) -> std::optional<double> {
    double value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const int c = static_cast<unsigned char>(text[i]);
      if (c < 33 || c > 124) return std::nullopt;
      value = value * 91 + (c - 33);
    }
    return value;
  };
  const auto y = base91(1), x = base91(5);
  if (!y || !x) return std::nullopt;
  Position p{90 - *y / 380926.0, -180 + *x / 190463.0, 0};
  if (!InRange(p)) return std::nullopt;
  return p;
}

// Mic-E: six characters of the destination (the latitude's digits, N or S,
// the longitude's offset of 100 degrees, E or W) and three of the
// information field after its type (the longitude).
std::optional<Position> MicE(std::string_view destination, std::string_view info) {
  if (const auto dash = destination.find('-'); dash != std::string_view::npos) destination = destination.substr(0, dash);
  if (destination.size() != 6 || info.size() < 4) return std::nullopt;
  std::array<int, 6> digit{};
  int blanks = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = destination[i];
    if (IsDigit(c)) {
      digit[i] = c - '0';
    } else if (c >= 'A' && c <= 'J') {
      digit[i] = c - 'A';
    } else if (c >= 'P' && c <= 'Y') {
      digit[i] = c - 'P';
    } else if (c == 'K' || c == 'L' || c == 'Z') {
      digit[i] = 0;  // a digit left out (ambiguity)
      ++blanks;
      continue;
    } else {
      return std::nullopt;
    }
    if (blanks > 0) return std::nullopt;  // a digit after a blank
  }
  if (blanks > 4) return std::nullopt;  // the degrees themselves left out
  const auto high = [&](std::size_t i) { return (destination[i] >= 'P' && destination[i] <= 'Z'); };
  // The last three carry no message bits: a digit, "L" or "P" to "Z".
  for (std::size_t i = 3; i < 6; ++i) {
    if (destination[i] >= 'A' && destination[i] <= 'K') return std::nullopt;
  }
  const bool north = high(3), west = high(5);
  const int offset = high(4) ? 100 : 0;
  const long lat_hundredths = digit[2] * 1000 + digit[3] * 100 + digit[4] * 10 + digit[5];
  if (lat_hundredths >= 6000) return std::nullopt;
  const long latitude = (digit[0] * 10 + digit[1]) * 6000L + lat_hundredths;
  int degrees = static_cast<unsigned char>(info[1]) - 28 + offset;
  if (degrees >= 180 && degrees <= 189) degrees -= 80;
  else if (degrees >= 190 && degrees <= 199) degrees -= 190;
  int minutes = static_cast<unsigned char>(info[2]) - 28;
  if (minutes >= 60) minutes -= 60;
  const int hundredths = static_cast<unsigned char>(info[3]) - 28;
  if (degrees < 0 || degrees > 179 || minutes < 0 || minutes > 59 || hundredths < 0 || hundredths > 99) {
    return std::nullopt;
  }
  // The longitude carries every digit; the latitude's blanks say how many
  // of them the sender meant.
  const long longitude = degrees * 6000L + minutes * 100 + hundredths;
  const double lat = BoxMiddleDegrees(latitude, blanks), lon = BoxMiddleDegrees(longitude, blanks);
  Position p{north ? lat : -lat, west ? -lon : lon, blanks};
  if (!InRange(p)) return std::nullopt;
  return p;
}

}  // namespace

bool ClaimsPosition(const Packet& packet) {
  const std::string_view info = packet.info;
  if (info.empty()) return false;
  if (info[0] == '}') {
    const auto inner = PacketOfThirdParty(info);
    return inner && ClaimsPosition(*inner);
  }
  return std::string_view("!=/@`'\x1c\x1d").find(info[0]) != std::string_view::npos;
}

std::optional<Position> PositionOf(const Packet& packet) {
  const std::string_view info = packet.info;
  if (info.empty()) return std::nullopt;
  switch (info[0]) {
    case '}': {
      const auto inner = PacketOfThirdParty(info);
      return inner ? PositionOf(*inner) : std::nullopt;
    }
    case '!':
    case '=':
    case '/':
    case '@': {
      // A timestamp of 7 characters follows "/" and "@".
      const std::size_t at = info[0] == '/' || info[0] == '@' ? 8 : 1;
      if (info.size() <= at) return std::nullopt;
      const std::string_view rest = info.substr(at);
      if (IsDigit(rest[0]) || rest[0] == ' ') return Uncompressed(rest);
      return Compressed(rest);
    }
    case '`':
    case '\'':
    case '\x1c':
    case '\x1d': return MicE(packet.destination, info);
    default: return std::nullopt;
  }
}

}  // namespace aprs
