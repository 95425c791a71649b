// What velmod takes from its command line and environment, read in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/environment.h"
#include "base/result.h"
#include "velmod/air/beacon_setting.h"
#include "velmod/air/channel_pacer.h"
#include "velmod/air/channel_setting.h"
#include "velmod/answers/client_forms.h"
#include "velmod/positions/heard_positions.h"
#include "velmod/questions/listener.h"
#include "velmod/links/link_settings.h"
#include "velmod/settings/velmod_command_line.h"

namespace velmod_runtime {

// VELMOD_HTTP: "off", or ADDRESS:PORT (an IPv6 address in brackets); unset
// or empty: 127.0.0.1:8073.
struct HttpSetting {
  bool enabled = true;
  std::string address = "127.0.0.1";
  int port = 8073;
};
base::Result<HttpSetting> ParseHttpSetting(const char* value);

// Each room's settings; the links' are LinkSettings (links/link_settings.h).
struct VelmodOptions : LinkSettings {
  using Action = VelmodCommandLine::Action;
  Action action = Action::Run;
  std::optional<std::string> unit;  // --unit=FILE, with --check
  velmod::ListenerLimits limits;
  HttpSetting http;
  // VELMOD_ANSWER_RESENDS: how often a part of an answer not acknowledged
  // goes out again, 0 to 3.
  int answer_resends = 3;
  velmod::ChannelBudget channel;  // each radio port's: VELMOD_RADIO_FRAMES_PER_MINUTE (air/channel_setting.h)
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
