#include "engine/engine_address.h"

#include <cstdlib>

namespace engine {
namespace {

std::string EnvironmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

bool IsPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const long value = std::strtol(std::string(text).c_str(), nullptr, 10);
  return value >= 1 && value <= 65535;
}

std::optional<EngineAddress> EngineAddressFromEnvironment(std::string* error) {
  EngineAddress address{EnvironmentOr("AGWPE_HOST", DefaultEngineHost), EnvironmentOr("AGWPE_PORT", DefaultEnginePort)};
  if (!IsPortNumber(address.port)) {
    *error = "AGWPE_PORT \"" + address.port + "\" is not a port number from 1 to 65535";
    return std::nullopt;
  }
  return address;
}

}  // namespace engine
