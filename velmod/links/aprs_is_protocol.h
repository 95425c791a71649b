// APRS-IS on a link: velmod logs in as the station, reads the server's
// lines (comments, keepalives, the login response, packets), and sends
// acknowledgements and answers as TNC2 lines "CALL>APZVLM,TCPIP*:INFO".
// Only a verified login sends: a server drops an unverified client's
// packets anyway, so an unverified login is said once, plainly, and
// nothing is sent. A server is held to the protocol: the login answered
// within AprsIsLoginTime by a "# logresp" naming our call, a complete line
// at least every AprsIsSilence (servers send a keepalive about every 20 s).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "station_folder/station_identity.h"
#include "velmod/links/link.h"

namespace velmod_runtime {

// The experimental destination ("tocall") of every packet velmod sends to APRS-IS.
inline constexpr char AprsIsToCall[] = "APZVLM";
inline constexpr auto AprsIsSilence = std::chrono::seconds(120);
// How long a server has to answer the login.
inline constexpr auto AprsIsLoginTime = std::chrono::seconds(30);
// How long the name lookup and the connection may take together.
inline constexpr auto AprsIsConnectTime = std::chrono::seconds(10);

// VELMOD_APRSIS and its companions.
struct AprsIsSetting {
  bool enabled = false;
  std::string host, port;
  int passcode = -1;
  std::string filter;  // empty: none
};

// The link to the server of `setting`, logged in as the station's call
// (logged in again when it changes); version: velmod's, for the login.
std::unique_ptr<Link> MakeAprsIsLink(env::Env& env, const AprsIsSetting& setting,
                                     const station_folder::StationIdentity& station, std::string version,
                                     LinkListener& listener);

}  // namespace velmod_runtime
