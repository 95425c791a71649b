// velmod's links as data: the settings yield a list of link definitions,
// one for the AGW engine (with all its ports), one for each KISS TNC, one
// for APRS-IS, in the order they are made and shown, and one factory makes
// each link from its definition. Any of them run together: Dire Wolf on
// VHF beside a hardware TNC on HF, and APRS-IS too.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine_address.h"
#include "station_folder/station_identity.h"
#include "velmod/core/link_id.h"
#include "velmod/links/aprs_is_protocol.h"
#include "velmod/links/kiss_protocol.h"
#include "velmod/links/link.h"
#include "velmod/links/link_settings.h"

namespace velmod_runtime {

struct LinkDefinition {
  velmod::LinkId id;  // port 0: the link's own id; its ports are found when it is up
  std::variant<engine::EngineAddress, KissSetting, AprsIsSetting> setting;
};

// Every link the settings declare.
std::vector<LinkDefinition> DeclaredLinks(const LinkSettings& settings);

// The link of `definition`; station: whose messages it listens for;
// version: velmod's, for an APRS-IS login.
std::unique_ptr<Link> MakeLink(env::Env& env, const LinkDefinition& definition,
                               const station_folder::StationIdentity& station, const std::string& version,
                               LinkListener& listener);

}  // namespace velmod_runtime
