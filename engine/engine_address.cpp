/*
 * Turns environment texts into checked connection settings, handing back an error result for a
 * value that fails its check.
 */
#include "engine/engine_address.h"

#include <sys/stat.h>

#include "base/whole_number.h"

namespace engine {
namespace {

std::string EnvironmentOr(const base::Environment& environment, const char* name, const char* fallback) {
  const char* value = environment(name);
  return value && *value ? value : fallback;
}

}  // namespace

base::Result<std::string> ParsePort(std::string_view name, std::string_view text) {
  // At most five digits: "00008000" would reach port 8000 through the
  // resolver, but is no way to write a port.
  const auto port = base::ParseWholeNumber(name, text, 1, 65535, {}, 5);
  if (!port) return port.error();
  // Written from the parsed number, not copied from the text, so the result carries no leading
  // zeros.
  return std::to_string(*port);
}

base::Result<EngineAddress> EngineAddressFromEnvironment(const base::Environment& environment) {
  const auto port = ParsePort("AGWPE_PORT", EnvironmentOr(environment, "AGWPE_PORT", DefaultEnginePort));
  if (!port) return port.error();
  // The host is passed on unchecked; only the port can cause an error here.
  return EngineAddress{EnvironmentOr(environment, "AGWPE_HOST", DefaultEngineHost), *port};
}

base::Result<int> ParseHandedDescriptor(std::string_view text) {
  // Descriptors 0 to 2 are the standard streams, so 3 is the lowest taken. The upper bound,
  // 1048576, has seven digits, matching the digit limit.
  const auto fd = base::ParseWholeNumber("AGWPE_FD", text, 3, 1 << 20, {}, 7);
  if (!fd) return fd.error();
  struct stat st {};
  // fstat fails on a descriptor that is not open, and S_ISSOCK turns away files and pipes.
  if (::fstat(static_cast<int>(*fd), &st) != 0 || !S_ISSOCK(st.st_mode)) {
    return base::Error("AGWPE_FD=\"" + std::string(text) + "\" names no open socket handed to this program");
  }
  return static_cast<int>(*fd);
}

}  // namespace engine
