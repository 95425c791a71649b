// Packets heard on the air, read for their sender's position: whatever the
// bytes, a position read lies on the earth with its ambiguity in range, and
// its locator, distance and compass point are well formed.
#include <cmath>
#include <cstdlib>
#include <string>

#include "aprs/locator.h"
#include "aprs/position.h"
#include "aprs/tnc2.h"

namespace {

void Check(const aprs::Packet& packet) {
  const auto position = aprs::PositionOf(packet);
  if (!position) return;
  if (!(std::fabs(position->latitude) <= 90.0001) || !(std::fabs(position->longitude) <= 180.0001)) std::abort();
  if (position->ambiguity < 0 || position->ambiguity > 4) std::abort();
  const std::string locator = aprs::LocatorOf(*position);
  if (locator.size() != 4 && locator.size() != 6) std::abort();
  if (locator[0] < 'A' || locator[0] > 'R' || locator[1] < 'A' || locator[1] > 'R') std::abort();
  const double km = aprs::DistanceKm(*position, {55.4, 10.4, 0});
  if (!(km >= 0 && km <= 20016)) std::abort();
  if (aprs::CompassPoint(aprs::BearingDegrees({55.4, 10.4, 0}, *position)).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // As a line from APRS-IS, and as a radio packet whose destination is the
  // first six bytes (Mic-E reads its latitude there).
  if (const auto packet = aprs::ParseTnc2(bytes)) Check(*packet);
  if (size >= 6) Check({"N0CALL", std::string(bytes.substr(0, 6)), {}, std::string(bytes.substr(6))});
  return 0;
}
