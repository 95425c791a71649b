// A TCP peer's place written as text: "HOST:PORT", an IPv6 address in
// brackets ("[::1]:8001") so that its colons are not taken for the port's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

struct HostPort {
  std::string host;  // without brackets
  std::string port;  // as written; the caller checks it
};

// The host and port of "HOST:PORT" or "[V6ADDRESS]:PORT"; nullopt when
// there is no colon or no host.
std::optional<HostPort> SplitHostPort(std::string_view text);

// SplitHostPort's, and only where the port is a number from 1 to 65535 (a
// setting's HOST:PORT).
std::optional<HostPort> SplitHostPortNumber(std::string_view text);

// "HOST:PORT", with an IPv6 address in brackets.
std::string JoinHostPort(std::string_view host, std::string_view port);

}  // namespace base
