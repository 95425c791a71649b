/*
 * Turns the command line and the VELMOD_ and VELMO_ environment variables into one VelmodOptions,
 * or into the first error met. ParseVelmodOptions reads the arguments, and for a run hands over to
 * ParseVelmodSettings, which calls the parsers of the links, the position and the page in turn and
 * reads the plain numbers itself. An unset or empty link variable gives a setting that is not
 * enabled, while an unset number keeps its default. Order matters in two places: the engine's use
 * and the TNCs must be known before the test that some link is left, and the radio budget before
 * the limit derived from it.
 */
#include "velmod_runtime/velmod_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "aprs/locator.h"
#include "velmod/answer_delivery.h"
#include "base/host_port.h"
#include "base/sanitized.h"
#include "base/trim.h"
#include "base/whole_number.h"
#include "os/serial_port.h"
#include "velmo/run_options.h"
#include "velmod_runtime/velmod_command_line.h"

namespace velmod_runtime {
namespace {

// "HOST:PORT" or "[V6ADDRESS]:PORT" with a port number, or nullopt.
std::optional<base::HostPort> SplitHostPort(const std::string& text, const char* name) {
  // The port stays text but is known to be a number from 1 to 65535, which ParseHttpSetting relies
  // on when it converts it. The name serves only the number parser's own error, which is dropped
  // here: callers word theirs with the whole value.
  auto where = base::SplitHostPort(text);
  if (!where || !base::ParseWholeNumber(std::string(name) + " port", where->port, 1, 65535)) return std::nullopt;
  return where;
}

}  // namespace

// Without a server the passcode and filter are not looked at, so leftovers of a link switched off
// do no harm. With one, a passcode is required before the filter is read.
base::Result<AprsIsSetting> ParseAprsIsSetting(const base::Environment& environment) {
  AprsIsSetting setting;
  const char* server = environment("VELMOD_APRSIS");
  if (!server || !*server) return setting;
  const auto where = SplitHostPort(server, "VELMOD_APRSIS");
  if (!where || where->host.find_first_of(" \t") != std::string::npos) {
    return base::Error::Invalid("VELMOD_APRSIS=\"" + std::string(server) + "\" is not HOST:PORT (e.g. rotate.aprs2.net:14580)");
  }
  setting.enabled = true;
  setting.host = where->host;
  setting.port = where->port;
  const char* passcode = environment("VELMOD_APRSIS_PASSCODE");
  if (!passcode || !*passcode) {
    return base::Error::Invalid("VELMOD_APRSIS is set but VELMOD_APRSIS_PASSCODE is not: give the APRS-IS passcode of the "
                       "station's call sign (-1 to listen only)");
  }
  // The value itself is the secret: the message names the variable only.
  // -1, the usual "no passcode", logs in to listen only (unverified).
  const auto number = std::string(passcode) == "-1" ? base::Result<long long>(-1)
                                                    : base::ParseWholeNumber("VELMOD_APRSIS_PASSCODE", passcode, 0, 32767);
  // Replaces the number parser's own error, which might quote the passcode.
  if (!number) return base::Error::Invalid("VELMOD_APRSIS_PASSCODE is not a whole number from -1 to 32767");
  setting.passcode = static_cast<int>(*number);
  if (const char* filter = environment("VELMOD_APRSIS_FILTER"); filter && *filter) {
    const std::string text = filter;
    // Holds whether char is signed or not: the byte 0xE9 is negative and fails the first test, or
    // is 233 and fails the second. Line breaks and tabs are refused too.
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable || text.size() > 200) {
      return base::Error::Invalid("VELMOD_APRSIS_FILTER=\"" + base::Sanitized(text) +
                         "\" is not a filter (printable ASCII, at most 200 characters)");
    }
    setting.filter = text;
  }
  return setting;
}

// Radio 1 has no digit in its names, radio 2 reads VELMOD_KISS2, VELMOD_KISS2_BAUD and
// VELMOD_KISS2_PORT. The returned setting keeps the radio's number even when it is not enabled.
base::Result<KissSetting> ParseKissSetting(const base::Environment& environment, int radio) {
  // VELMOD_KISS for the first TNC, VELMOD_KISS2 ... for the others.
  const std::string name = "VELMOD_KISS" + (radio == 1 ? std::string() : std::to_string(radio));
  const std::string baud_name = name + "_BAUD", port_name = name + "_PORT";
  KissSetting setting;
  setting.tnc = radio;
  const char* where = environment(name.c_str());
  // Returns before the rate and port are read, so a _BAUD or _PORT left without its TNC is no
  // error.
  if (!where || !*where) return setting;
  setting.enabled = true;
  const std::string text = where;
  // The text is not empty here, so front() has a byte to read. A leading slash alone decides
  // between a device and HOST:PORT.
  if (text.front() == '/') {
    setting.serial = true;
    setting.device = text;
    // The range only bounds the number so that it fits an int; os::IsSerialRate then decides.
    // 10000 is in range, yet it is not among the rates the message lists.
    const auto baud = base::WholeNumberFromEnvironment(environment, baud_name.c_str(), 1, 921600, 9600);
    if (!baud || !os::IsSerialRate(static_cast<int>(*baud))) {
      return base::Error::Invalid(baud_name + "=\"" + base::Sanitized(environment(baud_name.c_str())) +
                         "\" is no serial rate (1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, "
                         "460800 or 921600)");
    }
    setting.baud = static_cast<int>(*baud);
    // A path such as /dev/pts/3 is marked by its name alone; the system is asked about other
    // paths, for instance a link to a pseudo-terminal.
    setting.pseudo_terminal = text.rfind("/dev/pts/", 0) == 0 || os::IsPseudoTerminal(text);
  } else {
    const auto host_port = SplitHostPort(text, name.c_str());
    if (!host_port || host_port->host.find_first_of(" \t") != std::string::npos) {
      return base::Error::Invalid(name + "=\"" + base::Sanitized(text) +
                         "\" is neither HOST:PORT (e.g. 127.0.0.1:8001) nor a device (e.g. /dev/ttyUSB0)");
    }
    setting.host = host_port->host;
    setting.port = host_port->port;
    // A rate means nothing over the network, so it is refused rather than ignored: the user
    // probably meant a device.
    if (const char* baud = environment(baud_name.c_str()); baud && *baud) {
      return base::Error::Invalid(baud_name + " is set but " + name + " is no serial device");
    }
  }
  // Read for both kinds of TNC. KISS carries the port in four bits, hence 0 to 15.
  const auto port = base::WholeNumberFromEnvironment(environment, port_name.c_str(), 0, 15, 0);
  if (!port) return port.error();
  setting.tnc_port = static_cast<int>(*port);
  return setting;
}

// Gaps after the first are allowed: with VELMOD_KISS and VELMOD_KISS3 set, the list holds two
// entries whose tnc is 1 and 3. Take a radio's number from tnc, not from its place in the list.
base::Result<std::vector<KissSetting>> ParseKissSettings(const base::Environment& environment) {
  std::vector<KissSetting> tncs;
  for (int radio = 1; radio <= velmod::MaxTncs; ++radio) {
    auto tnc = ParseKissSetting(environment, radio);
    if (!tnc) return tnc.error();
    if (!tnc->enabled) continue;
    // Radios are read in ascending order, so an empty list at radio 2 or later means that
    // VELMOD_KISS was not set.
    if (tncs.empty() && radio > 1) {
      return base::Error::Invalid("VELMOD_KISS" + std::to_string(radio) + " is set but VELMOD_KISS is not: the first TNC is VELMOD_KISS");
    }
    for (const auto& other : tncs) {
      if (other.device == tnc->device && other.host == tnc->host && other.port == tnc->port &&
          other.tnc_port == tnc->tnc_port) {
        return base::Error::Invalid("VELMOD_KISS" + std::to_string(radio) + " names the same TNC and port as VELMOD_KISS" +
                           (other.tnc == 1 ? std::string() : std::to_string(other.tnc)));
      }
    }
    tncs.push_back(std::move(*tnc));
  }
  return tncs;
}

// A comma chooses the form: text with one is read as degrees and is not tried as a locator
// afterwards.
base::Result<aprs::Position> ParseStationPosition(std::string_view text) {
  const auto wrong = [&] {
    return base::Error::Invalid("VELMOD_POSITION=\"" + base::Sanitized(std::string(text)) +
                                "\" is neither LAT,LON in degrees (e.g. 55.40,10.38) nor a locator (e.g. JO55EJ)");
  };
  if (const auto comma = text.find(','); comma != std::string_view::npos) {
    const auto number = [](std::string_view part) -> std::optional<double> {
      part = base::Trim(part);
      double value = 0;
      // std::from_chars takes a dot as the decimal mark whatever the locale, and skips no leading
      // spaces, hence the trim. It must also reach the end: in "1,2,3" the longitude part is
      // "2,3", where it stops at the comma, and the text is refused.
      const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
      if (error != std::errc() || end != part.data() + part.size() || part.empty()) return std::nullopt;
      return value;
    };
    const auto lat = number(text.substr(0, comma)), lon = number(text.substr(comma + 1));
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return wrong();
    return aprs::Position{*lat, *lon, 0};
  }
  if (const auto middle = aprs::PositionOfLocator(text)) return *middle;
  return wrong();
}

// Takes the variable's value, which may be null. Unset or empty leaves the page on at its default
// address; "off" must be written exactly so, as anything else is read as ADDRESS:PORT.
base::Result<HttpSetting> ParseHttpSetting(const char* value) {
  HttpSetting setting;
  if (!value || !*value) return setting;
  const std::string text = value;
  if (text == "off") {
    setting.enabled = false;
    return setting;
  }
  const auto where = SplitHostPort(text, "VELMOD_HTTP");
  if (!where) {
    return base::Error::Invalid("VELMOD_HTTP=\"" + text + "\" is neither off nor ADDRESS:PORT (e.g. 127.0.0.1:8073)");
  }
  setting.address = where->host;
  // SplitHostPort has checked the port's range, so std::stoi neither throws nor overflows here.
  setting.port = std::stoi(where->port);
  return setting;
}

base::Result<VelmodOptions> ParseVelmodOptions(const std::vector<std::string>& arguments,
                                               const base::Environment& environment) {
  const auto line = ParseVelmodCommandLine(arguments);
  if (!line) return line.error();
  // Action::Run is the default of VelmodOptions, so the settings come back without the action
  // being copied. For the other actions no environment is read and the settings keep their
  // defaults.
  if (line->action == VelmodCommandLine::Action::Run) return ParseVelmodSettings(environment);
  VelmodOptions options;
  options.action = line->action;
  options.unit = line->unit;
  return options;
}

// Stops at the first wrong variable, so a caller gets either complete options or one error, not
// options half filled.
base::Result<VelmodOptions> ParseVelmodSettings(const base::Environment& environment) {
  VelmodOptions options;
  using EngineUse = VelmodOptions::EngineUse;
  if (const char* engine = environment("VELMOD_ENGINE"); engine && *engine) {
    const std::string use = engine;
    if (use != "off" && use != "on") {
      return base::Error::Invalid("VELMOD_ENGINE=\"" + base::Sanitized(engine) +
                                  "\" is neither on (the engine beside the TNCs) nor off (no engine)");
    }
    options.engine_use = use == "on" ? EngineUse::Always : EngineUse::Never;
  }
  // Whether TNCs will take the engine's place is not known yet, so the address is read unless the
  // engine is off. A wrong address is therefore refused even when a TNC is set and the engine
  // would not run.
  if (options.engine_use != EngineUse::Never) {
    auto address = engine::EngineAddressFromEnvironment(environment);
    if (!address) return address.error();
    options.engine = std::move(*address);
  }
  auto kiss = ParseKissSettings(environment);
  if (!kiss) return kiss.error();
  options.kiss = std::move(*kiss);
  auto aprs_is = ParseAprsIsSetting(environment);
  if (!aprs_is) return aprs_is.error();
  options.aprs_is = std::move(*aprs_is);
  // EngineRuns() looks at engine_use and kiss, so both must be filled in by now. With
  // VELMOD_ENGINE unset and no TNC the engine runs, which leaves "off" as the one way to get here.
  if (!options.EngineRuns() && options.kiss.empty() && !options.aprs_is.enabled) {
    return base::Error::Invalid("VELMOD_ENGINE=off and neither VELMOD_KISS nor VELMOD_APRSIS set: velmod would have "
                                "no link to hear questions on");
  }
  // As velmo reads them; a wrong one is refused here, before any question is acknowledged.
  const auto air_text = velmo::AirTextFromEnvironment(environment);
  if (!air_text) return air_text.error();
  const auto part_chars = velmo::PartCharsFromEnvironment(environment);
  if (!part_chars) return part_chars.error();
  options.station_form = {*air_text, *part_chars};
  const auto short_only = velmo::ShortFormOnlyFromEnvironment(environment);
  if (!short_only) return short_only.error();
  options.short_form_only = *short_only;
  // A reference into options: what is written to limits below is already in the result, and its
  // present values serve as the defaults.
  velmod::ListenerLimits& limits = options.limits;
  const auto queue =
      base::WholeNumberFromEnvironment(environment, "VELMOD_QUEUE", 1, 1000, static_cast<long long>(limits.max_queued));
  if (!queue) return queue.error();
  const auto sender_limit = base::WholeNumberFromEnvironment(environment, "VELMOD_SENDER_LIMIT", 1, 1000,
                                                             static_cast<long long>(limits.sender_limit));
  if (!sender_limit) return sender_limit.error();
  const auto sender_window =
      base::WholeNumberFromEnvironment(environment, "VELMOD_SENDER_WINDOW_S", 1, 86400, limits.sender_window.count());
  if (!sender_window) return sender_window.error();
  limits.max_queued = static_cast<std::size_t>(*queue);
  limits.sender_limit = static_cast<std::size_t>(*sender_limit);
  limits.sender_window = std::chrono::seconds(*sender_window);
  // 0 is allowed and means that a part goes out once and is not repeated.
  const auto resends = base::WholeNumberFromEnvironment(environment, "VELMOD_ANSWER_RESENDS", 0, velmod::MaxResends,
                                                        options.answer_resends);
  if (!resends) return resends.error();
  options.answer_resends = static_cast<int>(*resends);
  const auto per_minute = base::WholeNumberFromEnvironment(environment, "VELMOD_RADIO_FRAMES_PER_MINUTE", 1, 120,
                                                           options.channel.frames_per_minute);
  if (!per_minute) return per_minute.error();
  // The limit for what is no lookup follows from the same number, rounded down but not below 2: 20
  // a minute gives 10, 5 gives 2, and 1 gives 2 as well.
  options.channel = velmod::ChannelBudget::PerMinute(static_cast<int>(*per_minute));
  // What is no lookup takes at most half a radio port's budget, its acks included.
  limits.no_lookup_frames_radio = static_cast<std::size_t>(std::max<long long>(2, *per_minute / 2));
  // Unset or empty: the request log is kept for ever.
  const auto log_days = base::WholeNumberFromEnvironment(environment, "VELMOD_LOG_DAYS", 1, 36500, 0);
  // The default 0 lies outside the accepted range on purpose: it stands for unset, and a written 0
  // is refused.
  if (!log_days) return log_days.error();
  options.log_days = static_cast<int>(*log_days);
  const auto max_age = base::WholeNumberFromEnvironment(environment, "VELMOD_CALLBOOK_MAX_AGE_DAYS", 1, 3650,
                                                        options.callbook_max_age_days);
  if (!max_age) return max_age.error();
  options.callbook_max_age_days = static_cast<int>(*max_age);
  // Unset leaves the position without a value, which is different from a position at 0,0.
  if (const char* position = environment("VELMOD_POSITION"); position && *position) {
    auto parsed = ParseStationPosition(position);
    if (!parsed) return parsed.error();
    options.position = *parsed;
  }
  const auto kept = base::WholeNumberFromEnvironment(environment, "VELMOD_POSITIONS", 0, 1000000,
                                                     static_cast<long long>(options.positions_kept));
  if (!kept) return kept.error();
  options.positions_kept = static_cast<std::size_t>(*kept);
  // 8760 hours are 365 days.
  const auto age = base::WholeNumberFromEnvironment(environment, "VELMOD_POSITION_MAX_AGE_HOURS", 1, 8760,
                                                    options.position_max_age_hours);
  if (!age) return age.error();
  options.position_max_age_hours = static_cast<int>(*age);
  if (const char* unit = environment("VELMOD_DISTANCE"); unit && *unit) {
    const std::string text = unit;
    if (text != "km" && text != "mi") {
      return base::Error::Invalid("VELMOD_DISTANCE=\"" + base::Sanitized(text) + "\" is neither km nor mi");
    }
    // Both units are written in lower case; unset leaves miles false, which is km.
    options.miles = text == "mi";
  }
  auto beacon = ParseBeaconSetting(environment);
  if (!beacon) return beacon.error();
  options.beacon = std::move(*beacon);
  // The value is passed on as it comes, null included, since ParseHttpSetting handles that.
  auto http = ParseHttpSetting(environment("VELMOD_HTTP"));
  if (!http) return http.error();
  options.http = std::move(*http);
  return options;
}

}  // namespace velmod_runtime
