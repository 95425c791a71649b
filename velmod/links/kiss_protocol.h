// KISS on a link: the radio through a KISS TNC over TCP (Dire Wolf's
// KISSPORT, a network TNC) or a serial device (a TNC on USB or Bluetooth, a
// pseudo terminal). Frames are cut by engine::KissReader and decoded by
// aprs::DecodeAx25; what is no UI frame of our port is skipped and counted
// by why. A packet goes out as a KISS data frame holding an AX.25 UI
// frame. No text is ever sent: a TNC already in KISS mode would take it
// for garbage. A TNC never answers, so a quiet one is no lost one.
#pragma once

#include <memory>
#include <string>

#include "station_folder/station_identity.h"
#include "velmod/links/link.h"

namespace velmod_runtime {

// VELMOD_KISS and its companions.
struct KissSetting {
  bool enabled = false;
  bool serial = false;
  std::string host, port;  // KISS over TCP
  std::string device;      // a serial device
  bool pseudo_terminal = false;  // the device is one (Dire Wolf's KISS link): no rate
  int baud = 9600;
  int tnc_port = 0;  // the TNC's port, 0 to 15
  int tnc = 1;       // its number among velmod's TNCs (VELMOD_KISS, VELMOD_KISS2 ...)
};

// How long a TNC on TCP has to accept the connection.
inline constexpr auto KissConnectTime = std::chrono::seconds(5);

// The radio through the TNC of `setting`; station: whose messages it
// listens for, as the log says.
std::unique_ptr<Link> MakeKissLink(env::Env& env, const KissSetting& setting,
                                   const station_folder::StationIdentity& station, LinkListener& listener);

}  // namespace velmod_runtime
