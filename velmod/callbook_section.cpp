#include "velmod/callbook_section.h"

namespace velmod {

std::string CallbookHtml(const StatusSnapshot& s, const TimeText& time_text) {
  const auto& book = s.callbook;
  std::string html = "<h2>Callbook</h2>\n<p id=\"callbook\"";
  if (!book.problem.empty()) {
    html += " class=\"down\">" + HtmlText(book.problem) + "</p>\n";
  } else if (!book.exists || book.entries == 0) {
    html += " class=\"down\">" + std::string(book.exists ? "The callbook rcommand/qth.dat is empty" :
                                                           "No callbook: rcommand/qth.dat is missing") +
            ": every question is answered \"Not in the list.\".</p>\n";
  } else {
    html += "><span id=\"callbook-entries\">" + std::to_string(book.entries) + "</span> " +
            (book.entries == 1 ? "station" : "stations") + ", compiled " + HtmlText(time_text(book.compiled)) +
            ".</p>\n";
  }
  html += "<p>Not in the list, the last 24 hours: <span id=\"misses\">" + std::to_string(s.misses.size()) +
          "</span>.</p>\n";
  if (s.misses.empty()) return html;
  html += "<table id=\"miss-list\"><tr><th>time</th><th>asked for</th><th>by</th></tr>\n";
  for (const auto& miss : s.misses) {
    html += "<tr><td>" + HtmlText(time_text(miss.at)) + "</td><td class=\"heard\">" + HtmlText(miss.call) +
            "</td><td>" + HtmlText(miss.sender) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

std::string CallbookJson(const StatusSnapshot& s, const TimeText& time_text) {
  const auto& book = s.callbook;
  std::string json = ",\"callbook\":{\"exists\":" + std::string(book.exists ? "true" : "false") +
                     ",\"entries\":" + std::to_string(book.entries) +
                     ",\"compiled\":" + (book.exists ? JsonString(time_text(book.compiled)) : std::string("null")) +
                     ",\"problem\":" + (book.problem.empty() ? std::string("null") : JsonString(book.problem)) +
                     "},\"misses\":[";
  for (std::size_t i = 0; i < s.misses.size(); ++i) {
    json += std::string(i ? "," : "") + "{\"time\":" + JsonString(time_text(s.misses[i].at)) +
            ",\"call\":" + JsonString(s.misses[i].call) + ",\"sender\":" + JsonString(s.misses[i].sender) + "}";
  }
  return json + "]";
}

std::string CallbookMetrics(const StatusSnapshot& s) {
  return "# HELP velmod_callbook_stations Stations in the callbook (rcommand/qth.dat).\n"
         "# TYPE velmod_callbook_stations gauge\n"
         "velmod_callbook_stations " + std::to_string(s.callbook.entries) + "\n"
         "# HELP velmod_not_in_list_last_day Questions answered \"Not in the list.\" in the last 24 hours.\n"
         "# TYPE velmod_not_in_list_last_day gauge\n"
         "velmod_not_in_list_last_day " + std::to_string(s.misses.size()) + "\n";
}

}  // namespace velmod
