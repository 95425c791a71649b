// A link over which velmod hears questions and sends acknowledgements: the
// packet engine today; an internet link can stand beside it. The daemon's
// loop knows links only through this interface: it asks each to connect
// when due, waits on its socket, hands what it hears to the listener, and
// shows its status.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "aprs/ax25_frame.h"
#include "base/result.h"
#include "station_folder/station_identity.h"

namespace velmod_runtime {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// What the status page shows of a link.
struct LinkStatus {
  bool up = false;
  WallTime since{};                          // when it came up
  std::string problem = "not connected yet";  // why it is down, while it retries
  std::uint64_t frames_in = 0, frames_out = 0;
};

class Link {
 public:
  virtual ~Link() = default;
  // "engine", for the log and the page.
  virtual const char* name() const = 0;
  // Connects when no link stands and the wait after the last failure has
  // passed; reports either way.
  virtual void ConnectWhenDue(SteadyTime now) = 0;
  // How long until the next attempt is due (zero when connected or due).
  virtual std::chrono::milliseconds TimeUntilDue(SteadyTime now) const = 0;
  // The socket to wait on, -1 when none stands.
  virtual int fd() const = 0;
  // Reads what arrived and calls on_frame for each packet heard. A lost
  // link is reported and tried again later.
  virtual void Receive(const std::function<void(const aprs::Ax25Frame&)>& on_frame, SteadyTime now) = 0;
  // Sends an APRS message (its information field) from the station through
  // its path; an error when no link stands or sending failed.
  virtual base::Status SendMessage(const station_folder::StationIdentity& from, const std::string& info) = 0;
  virtual LinkStatus status() const = 0;
};

}  // namespace velmod_runtime
