/*
 * Turns environment variables into LinkSettings and stops at the first one that is wrong.
 * ParseLinkSettings reads the engine, the TNCs and APRS-IS in that order, then checks that at
 * least one link is left. A link whose main variable is unset or empty is no error: its setting
 * comes back with `enabled` untouched, and its other variables are not looked at.
 * LinkSettingEntries is a separate table of names and help texts, which must be kept in step with
 * the parsers by hand.
 */
#include "velmod/links/link_settings.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/host_port.h"
#include "base/sanitized.h"
#include "base/whole_number.h"
#include "os/serial_port.h"
#include "velmod/core/link_id.h"

namespace velmod_runtime {
base::Result<AprsIsSetting> ParseAprsIsSetting(const base::Environment& environment) {
  AprsIsSetting setting;
  const char* server = environment("VELMOD_APRSIS");
  if (!server || !*server) return setting;
  const auto where = base::SplitHostPortNumber(server);
  // A host with a blank in it is refused even when the text splits well, as in "my host:14580".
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
  // The parser's own error is replaced and not passed on, since its text might quote the passcode.
  // Only the exact text "-1" gets past the range: "-2" goes to the parser and fails its lower
  // bound of 0.
  if (!number) return base::Error::Invalid("VELMOD_APRSIS_PASSCODE is not a whole number from -1 to 32767");
  setting.passcode = static_cast<int>(*number);
  if (const char* filter = environment("VELMOD_APRSIS_FILTER"); filter && *filter) {
    const std::string text = filter;
    // The filter becomes part of the login line, which a CR or LF inside it would cut short. Bytes
    // from 0x80 up fail too, whether char is signed (below 0x20) or not (above 0x7E).
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable || text.size() > 200) {
      return base::Error::Invalid("VELMOD_APRSIS_FILTER=\"" + base::Sanitized(text) +
                         "\" is not a filter (printable ASCII, at most 200 characters)");
    }
    setting.filter = text;
  }
  return setting;
}

base::Result<KissSetting> ParseKissSetting(const base::Environment& environment, int radio) {
  // VELMOD_KISS for the first TNC, VELMOD_KISS2 ... for the others.
  const std::string name = "VELMOD_KISS" + (radio == 1 ? std::string() : std::to_string(radio));
  const std::string baud_name = name + "_BAUD", port_name = name + "_PORT";
  KissSetting setting;
  setting.tnc = radio;
  const char* where = environment(name.c_str());
  if (!where || !*where) return setting;
  setting.enabled = true;
  const std::string text = where;
  // The first character alone decides: a leading slash means a device, anything else must be
  // HOST:PORT. The text is not empty here, so front() is defined.
  if (text.front() == '/') {
    setting.serial = true;
    setting.device = text;
    const auto baud = base::WholeNumberFromEnvironment(environment, baud_name.c_str(), 1, 921600, 9600);
    // The range alone is not enough: 12345 lies within it but is no rate a serial port can be set
    // to.
    if (!baud || !os::IsSerialRate(static_cast<int>(*baud))) {
      return base::Error::Invalid(baud_name + "=\"" + base::Sanitized(environment(baud_name.c_str())) +
                         "\" is no serial rate (1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, "
                         "460800 or 921600)");
    }
    setting.baud = static_cast<int>(*baud);
    // A path under /dev/pts/ counts by its name alone; for any other path the system is asked. The
    // rate is read and kept even for a pseudo terminal, so whoever opens the device must leave it
    // out.
    setting.pseudo_terminal = text.rfind("/dev/pts/", 0) == 0 || os::IsPseudoTerminal(text);
  } else {
    const auto host_port = base::SplitHostPortNumber(text);
    if (!host_port || host_port->host.find_first_of(" \t") != std::string::npos) {
      return base::Error::Invalid(name + "=\"" + base::Sanitized(text) +
                         "\" is neither HOST:PORT (e.g. 127.0.0.1:8001) nor a device (e.g. /dev/ttyUSB0)");
    }
    setting.host = host_port->host;
    setting.port = host_port->port;
    // A rate for a TCP TNC is refused and not ignored, as it suggests that a device was meant. Set
    // but empty counts as unset.
    if (const char* baud = environment(baud_name.c_str()); baud && *baud) {
      return base::Error::Invalid(baud_name + " is set but " + name + " is no serial device");
    }
  }
  // KISS carries the port in four bits of its command byte, hence 0 to 15.
  const auto port = base::WholeNumberFromEnvironment(environment, port_name.c_str(), 0, 15, 0);
  if (!port) return port.error();
  setting.tnc_port = static_cast<int>(*port);
  return setting;
}

base::Result<std::vector<KissSetting>> ParseKissSettings(const base::Environment& environment) {
  std::vector<KissSetting> tncs;
  for (int radio = 1; radio <= velmod::MaxTncs; ++radio) {
    auto tnc = ParseKissSetting(environment, radio);
    if (!tnc) return tnc.error();
    // Gaps after the first are fine: VELMOD_KISS and VELMOD_KISS3 without VELMOD_KISS2 give two
    // TNCs that keep the numbers 1 and 3.
    if (!tnc->enabled) continue;
    if (tncs.empty() && radio > 1) {
      return base::Error::Invalid("VELMOD_KISS" + std::to_string(radio) + " is set but VELMOD_KISS is not: the first TNC is VELMOD_KISS");
    }
    for (const auto& other : tncs) {
      // One comparison serves both kinds, because a serial TNC leaves host and port unset and a
      // TCP one leaves the device unset. The same place with another port, say 0 and 1, is
      // accepted as two radios.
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

base::Result<LinkSettings> ParseLinkSettings(const base::Environment& environment) {
  LinkSettings settings;
  using EngineUse = LinkSettings::EngineUse;
  if (const char* engine = environment("VELMOD_ENGINE"); engine && *engine) {
    const std::string use = engine;
    // Matched exactly, so "ON" is refused; unset or empty leaves engine_use at its default.
    if (use != "off" && use != "on") {
      return base::Error::Invalid("VELMOD_ENGINE=\"" + base::Sanitized(engine) +
                                  "\" is neither on (the engine beside the TNCs) nor off (no engine)");
    }
    settings.engine_use = use == "on" ? EngineUse::Always : EngineUse::Never;
  }
  // With the engine off, its address is not read, so a bad value there cannot stop a run that does
  // without it.
  if (settings.engine_use != EngineUse::Never) {
    auto address = engine::EngineAddressFromEnvironment(environment);
    if (!address) return address.error();
    settings.engine = std::move(*address);
  }
  auto kiss = ParseKissSettings(environment);
  if (!kiss) return kiss.error();
  settings.kiss = std::move(*kiss);
  auto aprs_is = ParseAprsIsSetting(environment);
  if (!aprs_is) return aprs_is.error();
  settings.aprs_is = std::move(*aprs_is);
  // Comes last because it weighs all three: VELMOD_ENGINE=off with only VELMOD_APRSIS set passes.
  if (!settings.EngineRuns() && settings.kiss.empty() && !settings.aprs_is.enabled) {
    return base::Error::Invalid("VELMOD_ENGINE=off and neither VELMOD_KISS nor VELMOD_APRSIS set: velmod would have "
                                "no link to hear questions on");
  }
  return settings;
}

const std::vector<SettingEntry>& LinkSettingEntries() {
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays good.
  static const std::vector<SettingEntry> entries = [] {
    // VELMOD_KISS2 ... are read as VELMOD_KISS is, and not listed.
    std::vector<std::string> more_tncs;
    // The names follow MaxTncs, but the help text below says VELMOD_KISS4 outright: a change of
    // the limit needs both.
    for (int radio = 2; radio <= velmod::MaxTncs; ++radio) {
      const std::string kiss = "VELMOD_KISS" + std::to_string(radio);
      for (const char* suffix : {"", "_BAUD", "_PORT"}) more_tncs.push_back(kiss + suffix);
    }
    return std::vector<SettingEntry>{
        {{"AGWPE_HOST", "AGWPE_PORT"}, "the packet engine (default 127.0.0.1, 8000)"},
        {{"VELMOD_ENGINE"}, "off: no packet engine (TNCs or APRS-IS only); on: the engine beside the TNCs"},
        {{"VELMOD_APRSIS"}, "an APRS-IS server, HOST:PORT (e.g. rotate.aprs2.net:14580); unset: none"},
        {{"VELMOD_APRSIS_PASSCODE"}, "the APRS-IS passcode of the station's call sign (required with it)"},
        {{"VELMOD_APRSIS_FILTER"}, "a server-side filter added to the login (optional)"},
        {{"VELMOD_KISS"}, "a KISS TNC as a radio: HOST:PORT or a serial device; VELMOD_KISS2 to\n"
                          "VELMOD_KISS4 more, each with its own _BAUD and _PORT (unset: none)", more_tncs},
        {{"VELMOD_KISS_BAUD"}, "the serial TNC's rate (default 9600)"},
        {{"VELMOD_KISS_PORT"}, "the TNC's port, 0 to 15 (default 0)"},
    };
  }();
  return entries;
}

}  // namespace velmod_runtime
