/*
 * Supplies locale-formatted date and time text and a seed mixed from two sources.
 */
#include "os/system_clock.h"

#include <chrono>
#include <random>

#include "os/locale_text.h"

namespace os {

std::uint64_t SystemClock::Seed() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  // The random bits fill the upper half, so starts within the same clock tick can still differ.
  return static_cast<std::uint64_t>(ticks) ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32);
}

std::string SystemClock::DateText() { return LocalTimeText("%x"); }
std::string SystemClock::TimeText() { return LocalTimeText("%X"); }

}  // namespace os
