// The host's clock: local date and time in the formats of the host's locale
// (LC_TIME), as windows-1252 text, and a seed for velmo's random draw.
#pragma once

#include <chrono>
#include <string>

#include "velmo/run_ports.h"

namespace os {

// The local time `at` (now when not given), formatted by strftime's format
// in the LC_TIME locale, as windows-1252 (os/locale_text.h).
std::string LocalTimeText(const char* format,
                          std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

class SystemClock : public velmo::RunClock {
 public:
  std::uint64_t Seed() override;
  std::string DateText() override;  // %x
  std::string TimeText() override;  // %X
};

}  // namespace os
