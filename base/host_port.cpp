/*
 * Splits host and port at the last colon and joins them again, taking off or adding an IPv6 host's
 * brackets.
 */
#include "base/host_port.h"

#include "base/whole_number.h"

namespace base {

std::optional<HostPort> SplitHostPort(std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Tested after the brackets are gone, so "[]:80" is refused as well as ":80".
  if (host.empty()) return std::nullopt;
  return HostPort{std::string(host), std::string(text.substr(colon + 1))};
}

std::optional<HostPort> SplitHostPortNumber(std::string_view text) {
  auto where = SplitHostPort(text);
  if (!where || !ParseWholeNumber("port", where->port, 1, 65535)) return std::nullopt;
  return where;
}

std::string JoinHostPort(std::string_view host, std::string_view port) {
  // A colon marks the host as IPv6; pass it unbracketed, as SplitHostPort returns it, or "[::1]"
  // becomes "[[::1]]".
  const bool v6 = host.find(':') != std::string_view::npos;
  return (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::string(port);
}

}  // namespace base
