/*
 * Writes the login line and reads the server's answer to it. Both functions are stateless, and the
 * login line comes back without a line end.
 */
#include "aprs/aprs_is_lines.h"

namespace aprs {

std::string AprsIsLoginLine(std::string_view call, int passcode, std::string_view software,
                            std::string_view version, std::string_view filter) {
  std::string line = "user " + std::string(call) + " pass " + std::to_string(passcode) + " vers " +
                     std::string(software) + " " + std::string(version);
  if (!filter.empty()) line += " filter " + std::string(filter);
  return line;
}

std::optional<AprsIsLoginResponse> ParseAprsIsLoginResponse(std::string_view line) {
  constexpr std::string_view kPrefix = "# logresp ";
  // substr stops at the end of the line, so a line shorter than the prefix compares unequal.
  if (line.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  line.remove_prefix(kPrefix.size());
  const auto space = line.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  AprsIsLoginResponse response;
  response.call = std::string(line.substr(0, space));
  line.remove_prefix(space + 1);
  // "unverified" differs at its first letter, so comparing only a prefix cannot mix up the two
  // answers.
  if (line.substr(0, 8) == "verified") {
    response.verified = true;
  } else if (line.substr(0, 10) != "unverified") {
    return std::nullopt;
  }
  if (const auto server = line.find("server "); server != std::string_view::npos) {
    std::string_view id = line.substr(server + 7);
    // The id ends at a space or comma; with neither, it is the rest of the line.
    id = id.substr(0, id.find_first_of(" ,"));
    response.server = std::string(id);
  }
  return response;
}

}  // namespace aprs
