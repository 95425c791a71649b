// Where the packet engine listens: AGWPE_HOST and AGWPE_PORT, read the same
// way by the link library and by velmod.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr char DefaultEngineHost[] = "127.0.0.1";
inline constexpr char DefaultEnginePort[] = "8000";

struct EngineAddress {
  std::string host;
  std::string port;
};

// Whether text is a port number from 1 to 65535 in decimal digits (at most five).
bool IsPortNumber(std::string_view text);

// AGWPE_HOST and AGWPE_PORT, each defaulting when unset or empty. nullopt
// with *error set (naming the variable and its value) when AGWPE_PORT is no
// port number.
std::optional<EngineAddress> EngineAddressFromEnvironment(std::string* error);

}  // namespace engine
