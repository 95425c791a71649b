// Spans of time as velmod's log and page say them.
#pragma once

#include <chrono>
#include <string>

namespace velmod {

// "10 min" when whole minutes, else "45 s".
inline std::string DurationText(std::chrono::seconds span) {
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(span).count();
  return minutes * 60 == span.count() ? std::to_string(minutes) + " min" : std::to_string(span.count()) + " s";
}
// "45 s": whole seconds, rounded down.
template <class Rep, class Period>
std::string SecondsText(std::chrono::duration<Rep, Period> span) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count()) + " s";
}
// "10 min": whole minutes, rounded down.
template <class Rep, class Period>
std::string MinutesText(std::chrono::duration<Rep, Period> span) {
  return std::to_string(std::chrono::duration_cast<std::chrono::minutes>(span).count()) + " min";
}

}  // namespace velmod
