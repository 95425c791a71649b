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

// How long ago, as the page says it: "just now" within a minute, "3 min
// ago", "5 h ago" within two days, "2 days ago"; a time after now (a clock
// set back) is "ahead of the clock".
inline std::string AgoText(std::chrono::seconds age) {
  if (age.count() < 0) return age.count() > -60 ? "just now" : "ahead of the clock";
  const auto minutes = age.count() / 60;
  if (minutes < 1) return "just now";
  if (minutes < 60) return std::to_string(minutes) + " min ago";
  if (minutes < 48 * 60) return std::to_string(minutes / 60) + " h ago";
  return std::to_string(minutes / (24 * 60)) + " days ago";
}

}  // namespace velmod
