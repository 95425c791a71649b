// The AGW packet engine's protocol on a link (Dire Wolf's AGW port): the
// engine's answer to a version request first, then raw frames switched on
// (an engine may reset a new client's monitoring a moment after accepting
// it, so this waits one round trip); every UI frame the engine hears is a
// packet, and a packet goes out as an unproto frame through its path. An
// engine quiet for half of EngineQuietLimit is asked its version again,
// so that one that stopped answering is lost, not trusted.
#pragma once

#include <memory>

#include "engine/engine_address.h"
#include "station_folder/station_identity.h"
#include "velmod/links/link.h"

namespace velmod_runtime {

// How long the engine has to accept the connection, and to answer the
// version request.
inline constexpr auto EngineConnectTime = std::chrono::seconds(3);
inline constexpr auto EngineHandshakeTime = std::chrono::seconds(3);
inline constexpr auto EngineQuietLimit = std::chrono::seconds(60);

// The radio through the engine at `address`; station: whose messages it
// listens for, as the log says.
std::unique_ptr<Link> MakeEngineLink(env::Env& env, const engine::EngineAddress& address,
                                     const station_folder::StationIdentity& station, LinkListener& listener);

}  // namespace velmod_runtime
