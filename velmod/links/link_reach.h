// velmod --check's reach of one link, as a run would reach it, within a few
// seconds: the engine answers its version request, a TNC opens (and a TCP
// one does not speak AGW), APRS-IS verifies the login. Each kind of link
// says here how it is reached.
#pragma once

#include <optional>
#include <string>

#include "env/env.h"
#include "velmod/core/check_line.h"
#include "velmod/links/link_definitions.h"

namespace velmod_runtime {

// call: the station's, for the APRS-IS login (empty: APRS-IS is not tried,
// the settings file's own line says why); version: velmod's.
std::optional<CheckLine> ReachLink(const env::Env& env, const LinkDefinition& definition, const std::string& call,
                                   const std::string& version);

}  // namespace velmod_runtime
