// What velmod's links take from the environment: the AGW engine, each KISS
// TNC and APRS-IS, read in one place; a new kind of link adds its setting
// here.
#pragma once

#include <vector>

#include "base/environment.h"
#include "base/result.h"
#include "engine/engine_address.h"
#include "velmod/links/aprs_is_protocol.h"
#include "velmod/core/setting_entry.h"
#include "velmod/links/kiss_protocol.h"

namespace velmod_runtime {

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

// The links the settings declare.
struct LinkSettings {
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
  // Any radio link (the engine, a TNC): without one, the radio's part is off.
  bool RadioRuns() const { return EngineRuns() || !kiss.empty(); }
};
// Every link's setting; at least one link is set, or the error says so.
base::Result<LinkSettings> ParseLinkSettings(const base::Environment& environment);
// The links' settings as --help lists them.
const std::vector<SettingEntry>& LinkSettingEntries();

}  // namespace velmod_runtime
