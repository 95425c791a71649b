// What the status page shows of one link, as the link keeps it: the link
// owns these facts, the page only draws them.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmod {

using WallTime = std::chrono::system_clock::time_point;

// A link as the page shows it: the radio (an AGW engine or a KISS TNC) or
// APRS-IS.
struct LinkView {
  std::string name;
  bool up = false;
  WallTime since{};                          // when it came up (or went down)
  std::string problem = "not connected yet";  // why it is down, while it retries
  std::string server;                        // the server's name, when it gave one
  std::string login;                         // "verified", "unverified", or empty (no login)
  std::uint64_t frames_in = 0, frames_out = 0, skipped = 0;
  bool radio = true;  // a radio link (the engine, a TNC), not APRS-IS
  std::string kind;   // the radio link's: "AGW engine", "KISS over TCP", "KISS serial"
  std::string where;  // HOST:PORT or the device
  std::vector<std::pair<std::string, std::uint64_t>> skipped_by;  // why frames were skipped, and how many
  // Each radio port (the engine's port, the KISS port) the link heard a
  // packet on or sent one on: packets heard and sent there.
  struct PortCounts {
    std::uint64_t heard = 0, sent = 0;
  };
  std::map<int, PortCounts> ports;

  // Down because the settings turn it off ("off (VELMOD_ENGINE=off)"):
  // nothing to mend.
  bool TurnedOff() const { return !up && problem.starts_with("off ("); }
  // On its way up: not tried yet, or logging in; no state of its own yet.
  bool Connecting() const {
    return !up && (problem == "not connected yet" || problem == "waiting for the server's answer to the login");
  }
};

}  // namespace velmod
