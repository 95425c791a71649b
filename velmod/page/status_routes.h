// The status page's addresses: "/" (HTML), "/status.json" and "/metrics",
// each rendered from a snapshot of the board at the moment it is asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "env/http_server.h"
#include "velmod/page/status_board.h"

namespace velmod_runtime {

// The paths the page serves.
const std::vector<std::string>& StatusPaths();

// The page at path for this snapshot; nullopt for any other path.
std::optional<env::HttpPage> RenderStatusPath(const std::string& path, const velmod::StatusSnapshot& snapshot);

// Moments in /status.json and the request file: local time, windows-1252.
std::string VelmodTimeText(velmod::WallTime at);
// Moments on the page: local time to the minute with its zone
// ("2027-01-04 20:15 CET"); the page adds how long ago.
std::string PageTimeText(velmod::WallTime at);

}  // namespace velmod_runtime
