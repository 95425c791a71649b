// Where the packet engine listens: AGWPE_HOST and AGWPE_PORT, read the same
// way by the link library and by velmod.
#pragma once

#include <string>
#include <string_view>

#include "base/environment.h"
#include "base/result.h"

namespace engine {

inline constexpr char DefaultEngineHost[] = "127.0.0.1";
inline constexpr char DefaultEnginePort[] = "8000";

struct EngineAddress {
  std::string host;
  std::string port;
};

// text as a port number from 1 to 65535 (at most five decimal digits), as
// a service name for getaddrinfo; the error names the setting `name`.
base::Result<std::string> ParsePort(std::string_view name, std::string_view text);

// AGWPE_HOST and AGWPE_PORT, each defaulting when unset or empty. The error
// names the variable and its value when AGWPE_PORT is no port number.
base::Result<EngineAddress> EngineAddressFromEnvironment(
    const base::Environment& environment = base::ProcessEnvironment);

// AGWPE_FD: the descriptor of a stream to the engine that the starting
// program handed over (one that starts velmo with its engine's stream): a whole number
// from 3 that names an open socket. The error names the variable and its value.
base::Result<int> ParseHandedDescriptor(std::string_view text);

}  // namespace engine
