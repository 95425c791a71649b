// A link over which velmod hears questions and sends acknowledgements and
// answers: the packet engine (the radio) and APRS-IS. The daemon's loop
// knows links only through this interface: it asks each to connect when
// due, waits on its socket, hands what it hears to the listener, sends
// through it, and shows its status.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "velmod/status_board.h"

namespace velmod_runtime {

using SteadyTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// What the status page shows of a link.
using LinkStatus = velmod::LinkView;

class Link {
 public:
  using OnPacket = std::function<void(const std::string& source, std::string_view info)>;
  virtual ~Link() = default;
  // Connects when no link stands and the wait after the last failure has
  // passed; reports either way.
  virtual void ConnectWhenDue(SteadyTime now) = 0;
  // How long until the next attempt is due (zero when connected or due).
  virtual std::chrono::milliseconds TimeUntilDue(SteadyTime now) const = 0;
  // The socket to wait on, -1 when none stands.
  virtual int fd() const = 0;
  // Reads what arrived and calls on_packet for each packet heard. A lost
  // link is reported and tried again later.
  virtual void Receive(const OnPacket& on_packet, SteadyTime now) = 0;
  // Called about once a second: a link that has gone silent is dropped.
  virtual void OnTick(SteadyTime /*now*/) {}
  // Sends a packet with this information field from `from`; path is the
  // radio path (a link that has its own, APRS-IS, ignores it). An error
  // when the link cannot send now.
  virtual base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) = 0;
  // Whether acknowledgements and answers can go out over it now.
  virtual bool CanSend() const = 0;
  virtual LinkStatus status() const = 0;
};

}  // namespace velmod_runtime
