#include "os/system_clock.h"

#include <chrono>
#include <clocale>
#include <ctime>
#include <random>

#include "os/locale_text.h"

namespace os {

std::string LocalTimeText(const char* format, std::chrono::system_clock::time_point at) {
  const std::time_t time = std::chrono::system_clock::to_time_t(at);
  std::tm local{};
  localtime_r(&time, &local);
  char text[128];
  const std::size_t n = std::strftime(text, sizeof text, format, &local);
  // The locale's text is in its own character set; the log is windows-1252.
  return LocaleTextToCp1252(std::string_view(text, n), LocaleCodeset(std::setlocale(LC_TIME, nullptr)));
}

std::uint64_t SystemClock::Seed() {
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(ticks) ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32);
}

std::string SystemClock::DateText() { return LocalTimeText("%x"); }
std::string SystemClock::TimeText() { return LocalTimeText("%X"); }

}  // namespace os
