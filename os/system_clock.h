// The host's clock: local date and time in the formats of the host's locale
// (LC_TIME), as windows-1252 text, and a seed for velmo's random draw.
#pragma once

#include <chrono>
#include <string>

#include "velmo/run_ports.h"

namespace os {

class SystemClock : public velmo::RunClock {
 public:
  std::uint64_t Seed() override;
  std::string DateText() override;  // %x
  std::string TimeText() override;  // %X
};

}  // namespace os
