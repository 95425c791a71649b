// What velmod takes from its command line and environment, read in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/environment.h"
#include "base/result.h"
#include "velmod_runtime/beacon_setting.h"
#include "engine/engine_address.h"
#include "velmod/channel_pacer.h"
#include "velmod/client_forms.h"
#include "velmod/heard_positions.h"
#include "velmod/listener.h"
#include "velmod_runtime/aprs_is_protocol.h"
#include "velmod_runtime/kiss_protocol.h"
#include "velmod_runtime/velmod_command_line.h"

namespace velmod_runtime {

// VELMOD_HTTP: "off", or ADDRESS:PORT (an IPv6 address in brackets); unset
// or empty: 127.0.0.1:8073.
struct HttpSetting {
  bool enabled = true;
  std::string address = "127.0.0.1";
  int port = 8073;
};
base::Result<HttpSetting> ParseHttpSetting(const char* value);

// VELMOD_APRSIS (HOST:PORT, an IPv6 address in brackets), with
// VELMOD_APRSIS_PASSCODE (required with it, -1 to 32767) and
// VELMOD_APRSIS_FILTER (optional, printable, at most 200 bytes); unset or
// empty: no APRS-IS link.
base::Result<AprsIsSetting> ParseAprsIsSetting(const base::Environment& environment);

// VELMOD_KISS (HOST:PORT, or a device path starting with "/"), with
// VELMOD_KISS_BAUD (a device's rate, default 9600) and VELMOD_KISS_PORT
// (the TNC's port, 0 to 15, default 0); unset or empty: no TNC. radio 2
// to velmod::MaxTncs reads VELMOD_KISS2 and its _BAUD and _PORT, and so on.
base::Result<KissSetting> ParseKissSetting(const base::Environment& environment, int radio = 1);
// Every TNC set, in order: each a radio of its own. Empty: the AGW engine.
base::Result<std::vector<KissSetting>> ParseKissSettings(const base::Environment& environment);

struct VelmodOptions {
  using Action = VelmodCommandLine::Action;
  Action action = Action::Run;
  std::optional<std::string> unit;  // --unit=FILE, with --check
  // VELMOD_ENGINE: unset, the engine runs when no TNC is set; "on", beside
  // the TNCs too; "off", never (APRS-IS or the TNCs only).
  enum class EngineUse { UnlessTncs, Always, Never };
  EngineUse engine_use = EngineUse::UnlessTncs;
  engine::EngineAddress engine;
  std::vector<KissSetting> kiss;  // the TNCs, each a radio of its own
  bool EngineRuns() const {
    return engine_use == EngineUse::Always || (engine_use == EngineUse::UnlessTncs && kiss.empty());
  }
  AprsIsSetting aprs_is;
  velmod::ListenerLimits limits;
  HttpSetting http;
  // VELMOD_ANSWER_RESENDS: how often a part of an answer not acknowledged
  // goes out again, 0 to 3.
  int answer_resends = 3;
  // VELMOD_RADIO_FRAMES_PER_MINUTE: what velmod may send on one radio port
  // besides its acks, 1 to 120 a minute, never two within 3 s (or within
  // the minute's share of each, past 20).
  velmod::ChannelBudget channel;
  BeaconSetting beacon;  // VELMOD_BEACON...: off by default
  // VELMOD_LOG_DAYS: the days the request log keeps, 1 to 36500; 0 (unset):
  // for ever.
  int log_days = 0;
  // VELMOD_CALLBOOK_MAX_AGE_DAYS: a source of the callbook older than this
  // is shown as a warning, 1 to 3650.
  int callbook_max_age_days = 60;
  // Where stations were heard last ("CALL p"): VELMOD_POSITION, the
  // station's own ("LAT,LON" in degrees, or a Maidenhead locator; unset:
  // answers give no distance); VELMOD_POSITIONS, how many stations are
  // kept (0 to 1000000); VELMOD_POSITION_MAX_AGE_HOURS, a position older
  // than this is "not heard for ..." (1 to 8760); VELMOD_DISTANCE, km or mi.
  std::optional<aprs::Position> position;
  std::size_t positions_kept = velmod::DefaultHeardPositions;
  int position_max_age_hours = 24;
  bool miles = false;
  // The station's form of an answer for an asker whose client nothing
  // says more of: VELMO_AIR_TEXT and VELMO_PART_CHARS, read as velmo
  // reads them; VELMO_ANSWER_FORM=short: no question gets the long form.
  velmod::StationForm station_form;
  bool short_form_only = false;
  // The client table (clients.txt): the program's main puts it in place,
  // in ../share/velmo beside the program's folder.
  std::string client_table;
};
// "55.40,10.38", "-33.87,151.21" or "JO55EJ": the station's own position.
base::Result<aprs::Position> ParseStationPosition(std::string_view text);

// arguments: argv without the program name (velmod_command_line.h);
// settings are read from the environment for a run only (--check reads the
// station's own, --help and --version none). The error names the argument
// or the variable and its value.
base::Result<VelmodOptions> ParseVelmodOptions(const std::vector<std::string>& arguments,
                                               const base::Environment& environment);
// The settings alone, as a run reads them.
base::Result<VelmodOptions> ParseVelmodSettings(const base::Environment& environment);

}  // namespace velmod_runtime
