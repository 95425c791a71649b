// The host's clock: the date and time in the formats of the host's locale
// (LC_TIME, %x and %X), and a seed for the run's random draw.
#pragma once

#include "server/run_ports.h"

namespace platform {

class SystemClock : public server::Clock {
 public:
  std::uint64_t Seed() override;
  std::string DateText() override;
  std::string TimeText() override;
};

}  // namespace platform
