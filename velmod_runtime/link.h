// A link over which velmod hears questions and sends acknowledgements and
// answers: the packet engine (the radio) and APRS-IS. Each keeps itself up
// on the Env's loop (connects, reconnects after a backoff, drops a peer
// that goes silent or stops reading) and never waits; the daemon knows a
// link only through this interface.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "env/buffered_stream.h"
#include "env/env.h"
#include "velmod/status_board.h"

namespace velmod_runtime {

using SteadyTime = env::SteadyTime;
using WallTime = env::WallTime;

// What the status page shows of a link.
using LinkStatus = velmod::LinkView;

// What a link tells its owner: each packet heard (source as the peer gave
// it, the information field), and lines for the log.
struct LinkHooks {
  std::function<void(std::string_view source, std::string_view info)> on_packet;
  std::function<void(const std::string& line)> report;
};

class Link {
 public:
  virtual ~Link() = default;
  // Starts connecting; from then on the link keeps itself up.
  virtual void Start() = 0;
  // Queues a packet with this information field from `from`; path is the
  // radio path (APRS-IS has its own and ignores it). An error when the
  // link cannot send now, or the peer has stopped taking what is sent (the
  // link is then dropped and made again).
  virtual base::Status Send(const std::string& from, const aprs::AddressPath& path, const std::string& info) = 0;
  // Whether acknowledgements and answers can go out over it now.
  virtual bool CanSend() = 0;
  // Why not, for the log and the page; empty when it can.
  virtual std::string WhyNotSending() const = 0;
  virtual LinkStatus status() const = 0;
  // Bytes queued for the peer and not yet taken by it.
  virtual std::size_t Unsent() const = 0;
  // The station's call sign changed (the settings were read again).
  virtual void StationCallChanged(const std::string& call) = 0;
};

// The limits on every link's stream: what a peer may leave unread before
// it is dropped, what one turn reads of it.
inline constexpr env::StreamLimits LinkStreamLimits{64 * 1024, 16 * 1024};

}  // namespace velmod_runtime
