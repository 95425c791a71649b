/*
 * Renders the callbook's state and the last day's misses from one status snapshot in three forms:
 * a section of the status page, members of a JSON object and metrics in the Prometheus text
 * format. The functions share no state and change nothing. Each returns a fragment for its caller
 * to place, and text from the snapshot is escaped for the form it goes into.
 */
#include "velmod/callbook_section.h"

namespace velmod {

std::string CallbookHtml(const StatusSnapshot& s, const TimeText& time_text) {
  const auto& book = s.callbook;
  // The tag stays open here: each of the three branches below adds its class, if it has one,
  // closes the tag and ends the paragraph.
  std::string html = "<h2>Callbook</h2>\n<p id=\"callbook\"";
  // A problem goes first and hides the other two cases, so the page does not call a callbook
  // missing or empty when there is a more exact reason to give.
  if (!book.problem.empty()) {
    html += " class=\"down\">" + HtmlText(book.problem) + "</p>\n";
  } else if (!book.exists || book.entries == 0) {
    html += " class=\"down\">" + std::string(book.exists ? "The callbook rcommand/qth.dat is empty" :
                                                           "No callbook: rcommand/qth.dat is missing") +
            ": every question is answered \"Not in the list.\".</p>\n";
  } else {
    html += "><span id=\"callbook-entries\">" + std::to_string(book.entries) + "</span> " +
            (book.entries == 1 ? "station" : "stations") + ", compiled " + WhenHtml(s, book.compiled, time_text) +
            ".</p>\n";
  }
  // Independent of the branches above, so the sources are listed even when the callbook has a
  // problem.
  if (!book.sources.empty()) {
    html += "<table id=\"callbook-sources\"><tr><th>source</th><th>path</th><th>stations</th><th>date</th></tr>\n";
    for (const auto& source : book.sources) {
      html += std::string("<tr") + (source.stale ? " class=\"down\"" : "") + "><td>" + HtmlText(source.kind) +
              "</td><td>" + HtmlText(source.path) + "</td><td>" + std::to_string(source.stations) + "</td><td>" +
              HtmlText(source.date) +
              (source.stale ? " (older than " + std::to_string(book.max_age_days) + " days: compile it anew)" : "") +
              "</td></tr>\n";
    }
    html += "</table>\n";
  }
  html += "<p>Not in the list, the last 24 hours: <span id=\"misses\">" + std::to_string(s.misses.size()) +
          "</span>.</p>\n";
  // The count above is written even when it is 0; only the table is left out.
  if (s.misses.empty()) return html;
  html += "<table id=\"miss-list\"><tr><th>time</th><th>asked for</th><th>by</th></tr>\n";
  for (const auto& miss : s.misses) {
    html += "<tr><td>" + WhenHtml(s, miss.at, time_text) + "</td><td class=\"heard\">" + HtmlText(miss.call) +
            "</td><td>" + HtmlText(miss.sender) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// Starts with a comma and closes only what it opened, so it must follow a member already written
// in an object that the caller closes. What is not known becomes null rather than an empty string:
// the compile time without a callbook, an empty problem, a source's empty date.
std::string CallbookJson(const StatusSnapshot& s, const TimeText& time_text) {
  const auto& book = s.callbook;
  std::string json = ",\"callbook\":{\"exists\":" + std::string(book.exists ? "true" : "false") +
                     ",\"entries\":" + std::to_string(book.entries) +
                     ",\"compiled\":" + (book.exists ? JsonString(time_text(book.compiled)) : std::string("null")) +
                     ",\"problem\":" + (book.problem.empty() ? std::string("null") : JsonString(book.problem)) +
                     ",\"sources\":[";
  for (std::size_t i = 0; i < book.sources.size(); ++i) {
    const auto& source = book.sources[i];
    // The comma goes before each element but the first, so an empty list gives "[]" and no list
    // ends in a comma.
    json += std::string(i ? "," : "") + "{\"kind\":" + JsonString(source.kind) + ",\"path\":" +
            JsonString(source.path) + ",\"stations\":" + std::to_string(source.stations) + ",\"date\":" +
            (source.date.empty() ? std::string("null") : JsonString(source.date)) +
            ",\"stale\":" + (source.stale ? "true" : "false") + "}";
  }
  json += "]},\"misses\":[";
  for (std::size_t i = 0; i < s.misses.size(); ++i) {
    json += std::string(i ? "," : "") + "{\"time\":" + JsonString(time_text(s.misses[i].at)) +
            ",\"call\":" + JsonString(s.misses[i].call) + ",\"sender\":" + JsonString(s.misses[i].sender) + "}";
  }
  return json + "]";
}

std::string CallbookMetrics(const StatusSnapshot& s) {
  std::string sources;
  if (!s.callbook.sources.empty()) {
    // HELP and TYPE may stand only once for a metric, so they are written here, ahead of the loop
    // that adds one sample for each source.
    sources = "# HELP velmod_callbook_source_stations Stations each source of the callbook gave.\n"
              "# TYPE velmod_callbook_source_stations gauge\n";
    std::size_t stale = 0;
    // A label's value: backslash, quote and line end escaped.
    const auto label = [](const std::string& text) {
      std::string value;
      for (const char c : text) {
        // A line end needs the letter n after the backslash, not the character itself, so it is
        // handled apart. The other two keep their character: a\b becomes a\\b.
        if (c == '\n') {
          value += "\\n";
          continue;
        }
        if (c == '\\' || c == '"') value += '\\';
        value += c;
      }
      return value;
    };
    for (const auto& source : s.callbook.sources) {
      sources += "velmod_callbook_source_stations{kind=\"" + label(source.kind) + "\",path=\"" + label(source.path) + "\"} " +
                 std::to_string(source.stations) + "\n";
      // Adds 1 for a stale source and 0 otherwise. The sum is written even when it is 0, as long
      // as there are sources.
      stale += source.stale;
    }
    sources += MetricText("velmod_callbook_sources_stale", "gauge",
                          "Sources of the callbook older than VELMOD_CALLBOOK_MAX_AGE_DAYS.", stale);
  }
  return sources +
         MetricText("velmod_callbook_stations", "gauge", "Stations in the callbook (rcommand/qth.dat).",
                    s.callbook.entries) +
         MetricText("velmod_not_in_list_last_day", "gauge",
                    "Questions answered \"Not in the list.\" in the last 24 hours.", s.misses.size());
}

}  // namespace velmod
