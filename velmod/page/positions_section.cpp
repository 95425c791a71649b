/*
 * Renders the heard stations of a status snapshot as an HTML table, a JSON fragment and metric
 * text. The functions share no state and only read the snapshot. Both lists keep the order and
 * length of newest_heard, so whoever fills the snapshot decides how many stations appear.
 */
#include "velmod/page/positions_section.h"

namespace velmod {

std::string PositionsHtml(const StatusSnapshot& s, const TimeText& time_text) {
  std::string html = "<h2>Stations heard</h2>\n<p><span id=\"positions-kept\">" + std::to_string(s.positions_kept) +
                     "</span> stations' last positions kept; the newest:</p>\n<table id=\"heard\"><tr><th>station</th>"
                     "<th>locator</th><th>distance</th><th>heard</th></tr>\n";
  for (const auto& heard : s.newest_heard) {
    // The three texts pass through HtmlText before joining the markup; an empty distance leaves an
    // empty cell, so the columns stay aligned.
    html += "<tr><td>" + HtmlText(heard.station) + "</td><td>" + HtmlText(heard.locator) + "</td><td>" +
            HtmlText(heard.distance) + "</td><td>" + WhenHtml(s, heard.heard, time_text) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

std::string PositionsJson(const StatusSnapshot& s, const TimeText& time_text) {
  // The leading comma means this must follow another member of the surrounding object.
  std::string json = ",\"positions\":{\"kept\":" + std::to_string(s.positions_kept) +
                     ",\"frames\":" + std::to_string(s.position_frames) +
                     ",\"undecodable\":" + std::to_string(s.positions_undecodable) + ",\"newest\":[";
  for (std::size_t i = 0; i < s.newest_heard.size(); ++i) {
    const auto& heard = s.newest_heard[i];
    // The comma goes before each entry but the first, so an empty list gives "newest":[] and no
    // trailing comma appears.
    json += std::string(i ? "," : "") + "{\"station\":" + JsonString(heard.station) +
            ",\"locator\":" + JsonString(heard.locator) + ",\"distance\":" + JsonString(heard.distance) +
            ",\"heard\":" + JsonString(time_text(heard.heard)) + "}";
  }
  return json + "]}";
}

std::string PositionsMetrics(const StatusSnapshot& s) {
  // The number kept is a gauge because it may fall; the other two are declared counters.
  return MetricText("velmod_positions_kept", "gauge", "Stations whose last position velmod keeps.", s.positions_kept) +
         MetricText("velmod_position_frames_total", "counter", "Position reports heard and read.", s.position_frames) +
         MetricText("velmod_position_frames_undecodable_total", "counter",
                    "Position reports that could not be read (skipped).", s.positions_undecodable);
}

}  // namespace velmod
