/*
 * Turns the command line and the environment into one VelmodOptions, or into the first error met.
 * ParseVelmodOptions settles the action and hands a plain run on to ParseVelmodSettings, which
 * starts from the defaults and replaces them setting by setting. The settings are read in a fixed
 * order, so of two wrong ones the earlier read is reported, and the other only at the next start.
 */
#include "velmod/settings/velmod_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "aprs/locator.h"
#include "velmod/answers/answer_delivery.h"
#include "base/host_port.h"
#include "base/sanitized.h"
#include "base/trim.h"
#include "base/whole_number.h"
#include "velmo/run_options.h"
#include "velmod/settings/velmod_command_line.h"

namespace velmod_runtime {
base::Result<aprs::Position> ParseStationPosition(std::string_view text) {
  const auto wrong = [&] {
    return base::Error::Invalid("VELMOD_POSITION=\"" + base::Sanitized(std::string(text)) +
                                "\" is neither LAT,LON in degrees (e.g. 55.40,10.38) nor a locator (e.g. JO55EJ)");
  };
  // A comma decides the form: with one, the text is read as degrees and not tried as a locator, so
  // the error for "55.4x,10" does not depend on what a locator may hold.
  if (const auto comma = text.find(','); comma != std::string_view::npos) {
    const auto number = [](std::string_view part) -> std::optional<double> {
      part = base::Trim(part);
      double value = 0;
      // from_chars takes a point as the decimal sign whatever the locale, and stops at the first
      // character that does not fit. The check of end refuses such a rest, as in "55.4x".
      const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (error != std::errc() || end != part.data() + part.size() || part.empty()) return std::nullopt;
      return value;
    };
    // Split at the first comma only: in "55,40,10,38" the second part is "40,10,38", where the
    // number ends at a comma, and the whole is refused.
    const auto lat = number(text.substr(0, comma)), lon = number(text.substr(comma + 1));
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return wrong();
    return aprs::Position{*lat, *lon, 0};
  }
  if (const auto middle = aprs::PositionOfLocator(text)) return *middle;
  return wrong();
}

base::Result<HttpSetting> ParseHttpSetting(const char* value) {
  HttpSetting setting;
  // Unset and empty mean the same: the defaults of HttpSetting stand.
  if (!value || !*value) return setting;
  const std::string text = value;
  if (text == "off") {
    setting.enabled = false;
    return setting;
  }
  const auto where = base::SplitHostPortNumber(text);
  if (!where) {
    return base::Error::Invalid("VELMOD_HTTP=\"" + text + "\" is neither off nor ADDRESS:PORT (e.g. 127.0.0.1:8073)");
  }
  setting.address = where->host;
  // Relies on SplitHostPortNumber having left a number in port: std::stoi throws where it can read
  // none.
  setting.port = std::stoi(where->port);
  return setting;
}

base::Result<VelmodOptions> ParseVelmodOptions(const std::vector<std::string>& arguments,
                                               const base::Environment& environment) {
  const auto line = ParseVelmodCommandLine(arguments);
  if (!line) return line.error();
  // The environment is read for a plain run only, so --help and --version work even when a setting
  // is wrong. For the other actions the settings in the result are the defaults, not the
  // station's.
  if (line->action == VelmodCommandLine::Action::Run) return ParseVelmodSettings(environment);
  VelmodOptions options;
  options.action = line->action;
  options.unit = line->unit;
  return options;
}

base::Result<VelmodOptions> ParseVelmodSettings(const base::Environment& environment) {
  VelmodOptions options;
  auto links = ParseLinkSettings(environment);
  if (!links) return links.error();
  // Assigns only the LinkSettings part of options; the other members keep their defaults until
  // they are read below.
  static_cast<LinkSettings&>(options) = std::move(*links);
  // As velmo reads them; a wrong one is refused here, before any question is acknowledged.
  const auto air_text = velmo::AirTextFromEnvironment(environment);
  if (!air_text) return air_text.error();
  const auto part_chars = velmo::PartCharsFromEnvironment(environment);
  if (!part_chars) return part_chars.error();
  options.station_form = {*air_text, *part_chars};
  const auto short_only = velmo::ShortFormOnlyFromEnvironment(environment);
  if (!short_only) return short_only.error();
  options.short_form_only = *short_only;
  velmod::ListenerLimits& limits = options.limits;
  // The numbers after the name are the least and the greatest value taken, and the last argument
  // is the default, so a default is changed in ListenerLimits and not here. The same holds for the
  // calls below that pass a member.
  const auto queue =
      base::WholeNumberFromEnvironment(environment, "VELMOD_QUEUE", 1, 1000, static_cast<long long>(limits.max_queued));
  if (!queue) return queue.error();
  const auto sender_limit = base::WholeNumberFromEnvironment(environment, "VELMOD_SENDER_LIMIT", 1, 1000,
                                                             static_cast<long long>(limits.sender_limit));
  if (!sender_limit) return sender_limit.error();
  const auto sender_window =
      base::WholeNumberFromEnvironment(environment, "VELMOD_SENDER_WINDOW_S", 1, 86400, limits.sender_window.count());
  if (!sender_window) return sender_window.error();
  // The ranges above start at 1, so the casts to an unsigned type cannot wrap.
  limits.max_queued = static_cast<std::size_t>(*queue);
  limits.sender_limit = static_cast<std::size_t>(*sender_limit);
  limits.sender_window = std::chrono::seconds(*sender_window);
  const auto resends = base::WholeNumberFromEnvironment(environment, "VELMOD_ANSWER_RESENDS", 0, velmod::MaxResends,
                                                        options.answer_resends);
  if (!resends) return resends.error();
  options.answer_resends = static_cast<int>(*resends);
  const auto channel = ParseChannelBudget(environment);
  if (!channel) return channel.error();
  // The share below is worked out from this budget, so the channel must be read first. Of 30
  // frames a minute 15 may go to what is no lookup; of 3, half would be 1, and the floor of 2
  // applies.
  options.channel = *channel;
  // What is no lookup takes at most half a radio port's budget, its acks included.
  limits.no_lookup_frames_radio = static_cast<std::size_t>(std::max(2, channel->frames_per_minute / 2));
  // Unset or empty: the request log is kept for ever.
  const auto log_days = base::WholeNumberFromEnvironment(environment, "VELMOD_LOG_DAYS", 1, 36500, 0);
  if (!log_days) return log_days.error();
  // Zero stands for no limit. It lies outside the range of 1 to 36500, so it comes from the
  // default and not from a number the operator set.
  options.log_days = static_cast<int>(*log_days);
  const auto max_age = base::WholeNumberFromEnvironment(environment, "VELMOD_CALLBOOK_MAX_AGE_DAYS", 1, 3650,
                                                        options.callbook_max_age_days);
  if (!max_age) return max_age.error();
  options.callbook_max_age_days = static_cast<int>(*max_age);
  // Without a value options.position is left as it was constructed, and that is no error.
  if (const char* position = environment("VELMOD_POSITION"); position && *position) {
    auto parsed = ParseStationPosition(position);
    if (!parsed) return parsed.error();
    options.position = *parsed;
  }
  // Zero is in the range here, unlike for the queue and the sender limit.
  const auto kept = base::WholeNumberFromEnvironment(environment, "VELMOD_POSITIONS", 0, 1000000,
                                                     static_cast<long long>(options.positions_kept));
  if (!kept) return kept.error();
  options.positions_kept = static_cast<std::size_t>(*kept);
  const auto age = base::WholeNumberFromEnvironment(environment, "VELMOD_POSITION_MAX_AGE_HOURS", 1, 8760,
                                                    options.position_max_age_hours);
  if (!age) return age.error();
  options.position_max_age_hours = static_cast<int>(*age);
  if (const char* unit = environment("VELMOD_DISTANCE"); unit && *unit) {
    const std::string text = unit;
    // Compared exactly: "KM" or "km " is refused, not taken for the default.
    if (text != "km" && text != "mi") {
      return base::Error::Invalid("VELMOD_DISTANCE=\"" + base::Sanitized(text) + "\" is neither km nor mi");
    }
    options.miles = text == "mi";
  }
  auto beacon = ParseBeaconSetting(environment);
  if (!beacon) return beacon.error();
  options.beacon = std::move(*beacon);
  // An unset variable arrives as a null pointer, which ParseHttpSetting checks for before it reads
  // the text.
  auto http = ParseHttpSetting(environment("VELMOD_HTTP"));
  if (!http) return http.error();
  options.http = std::move(*http);
  return options;
}

}  // namespace velmod_runtime
