/*
 * Picks the renderer and content type for a path and gives it the caller's snapshot. The HTML page
 * writes moments to the minute with their zone, for people; the JSON writes them to the second,
 * for tools.
 */
#include "velmod/page/status_routes.h"

#include "os/locale_text.h"
#include "velmod/page/status_page.h"

namespace velmod_runtime {

std::string VelmodTimeText(velmod::WallTime at) { return os::LocalTimeText("%Y-%m-%d %H:%M:%S", at); }

std::string PageTimeText(velmod::WallTime at) { return os::LocalTimeText("%Y-%m-%d %H:%M %Z", at); }

const std::vector<std::string>& StatusPaths() {
  static const std::vector<std::string> paths = {"/", "/status.json", "/metrics"};
  return paths;
}

std::optional<env::HttpPage> RenderStatusPath(const std::string& path, const velmod::StatusSnapshot& snapshot) {
  if (path == "/") return env::HttpPage{velmod::StatusHtml(snapshot, PageTimeText), "text/html; charset=utf-8"};
  if (path == "/status.json") return env::HttpPage{velmod::StatusJson(snapshot, VelmodTimeText), "application/json"};
  if (path == "/metrics") {
    // The version here is that of the Prometheus text format, not velmod's own.
    return env::HttpPage{velmod::StatusMetrics(snapshot), "text/plain; version=0.0.4; charset=utf-8"};
  }
  return std::nullopt;
}

}  // namespace velmod_runtime
