/*
 * Renders the callbook part of one StatusSnapshot as HTML, JSON and metrics. The three public
 * functions read the same fields independently and can be called in any order. Whether a source is
 * stale or a run stopped or overdue is already settled in the snapshot and only shown here. Text
 * from the files and from the radio is escaped for its format on the way out: HtmlText for the
 * page, JsonString for JSON, and a local helper for metric labels.
 */
#include "velmod/page/callbook_section.h"

#include "base/counted.h"

namespace velmod {
namespace {

// A source's last fetch and its download, in words; empty for a source
// that names no address.
std::string FetchHtml(const StatusSnapshot& s, const CallbookSource& source, const TimeText& time_text) {
  if (source.url.empty()) return "";
  if (source.fetched == WallTime{}) return "not fetched yet";
  // Built up as plain text and escaped once at the return. A failed fetch reads, after its time,
  // ": failed: REASON; the old file is kept".
  std::string text = ": " + source.fetch;
  if (source.fetch == "failed") text += ": " + source.fetch_said + "; the old file is kept";
  // Tested apart from the fetch, since a fetch can succeed and its download still be refused or be
  // waiting.
  if (source.download == "refused") text += "; the download was refused: " + source.download_said + "; the old file is kept";
  if (source.download == "waiting") text += "; the download waits for the compile's check";
  // WhenHtml gives markup, so it stays outside HtmlText; escaping it too would show its tags as
  // text.
  return WhenHtml(s, source.fetched, time_text) + HtmlText(text);
}

// The last run of the sources: when, what it came to, and when the next is.
std::string RunHtml(const StatusSnapshot& s, const TimeText& time_text) {
  const auto& book = s.callbook;
  const auto& run = book.run;
  if (!run.recorded) return "";
  // The same conditions that make a problem in RunProblems. A run still under way is not marked.
  const bool down = (run.ended_run && !run.compiled) || run.stopped || run.overdue;
  std::string html = std::string("<p id=\"callbook-run\"") + (down ? " class=\"down\"" : "") +
                     ">The last run of its sources (velmo-callbook): ";
  // Whether the run ended is asked first, because its end time and its result mean nothing before
  // that.
  if (!run.ended_run) {
    html += run.stopped ? "started " + WhenHtml(s, run.started, time_text) +
                              " and never ended (stopped? sudo journalctl -u velmo-callbook -u velmo-callbook-fetch)"
                        : "running since " + WhenHtml(s, run.started, time_text);
  } else if (run.compiled) {
    html += WhenHtml(s, run.ended, time_text) + ", compiled: " + HtmlText(run.said);
  } else {
    html += WhenHtml(s, run.ended, time_text) + ", failed: " + HtmlText(run.said) +
            "; the callbook as it was is kept";
  }
  // The next is to come: its time alone.
  html += run.overdue ? ". The weekly run is overdue (due " + WhenHtml(s, run.next, time_text) +
                            "): is its timer on? sudo systemctl enable --now velmo-callbook.timer"
                      : ". The next, weekly: about <span class=\"t\">" + HtmlText(time_text(run.next)) + "</span>";
  // The full stop is added here, so the branches above must leave theirs out.
  return html + ".</p>\n";
}

// The epoch stands for "never" and becomes null, so that a reader of the JSON does not take it for
// a date in 1970.
std::string JsonTime(WallTime at, const TimeText& time_text) {
  return at == WallTime{} ? std::string("null") : JsonString(time_text(at));
}

}  // namespace

std::string CallbookHtml(const StatusSnapshot& s, const TimeText& time_text) {
  const auto& book = s.callbook;
  // The opening tag is left unfinished on purpose: each branch below either adds the class and
  // closes it, or just closes it.
  std::string html = "<h2>Callbook</h2>\n<p id=\"callbook\"";
  // The same order as in CallbookProblems, so the page and the problem list agree on what is
  // wrong: unusable first, then missing or empty, then the count.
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
  // Shown even when the callbook is missing or unusable, as the run may tell why.
  html += RunHtml(s, time_text);
  if (!book.sources.empty()) {
    html += "<table id=\"callbook-sources\"><tr><th>source</th><th>path</th><th>stations</th><th>date</th>"
            "<th>last fetch</th></tr>\n";
    for (const auto& source : book.sources) {
      // Either fault marks the row. Only an old source gets its remedy in the date cell; a fetch
      // that went wrong is explained in the last cell.
      html += std::string("<tr") + (source.stale || source.failed() ? " class=\"down\"" : "") + "><td>" +
              HtmlText(source.kind) + "</td><td>" + HtmlText(source.path) + "</td><td>" +
              std::to_string(source.stations) + "</td><td>" + HtmlText(source.date) +
              (source.stale ? " (older than " + base::Counted(static_cast<std::uint64_t>(book.max_age_days), "day") +
                                  ": " + HtmlText(source.fix) + ")"
                            : "") +
              "</td><td>" + FetchHtml(s, source, time_text) + "</td></tr>\n";
    }
    html += "</table>\n";
  }
  html += "<p>Not in the list, the last 24 hours: <span id=\"misses\">" + std::to_string(s.misses.size()) +
          "</span>.</p>\n";
  // The count above is given even when it is 0; only the table is left out.
  if (s.misses.empty()) return html;
  html += "<table id=\"miss-list\"><tr><th>time</th><th>asked for</th><th>by</th></tr>\n";
  for (const auto& miss : s.misses) {
    html += "<tr><td>" + WhenHtml(s, miss.at, time_text) + "</td><td class=\"heard\">" + HtmlText(miss.call) +
            "</td><td>" + HtmlText(miss.sender) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// Gives a fragment, not a whole JSON value: it starts with a comma, so something must stand before
// it in the object, and it leaves that object open for the caller to close.
std::string CallbookJson(const StatusSnapshot& s, const TimeText& time_text) {
  const auto& book = s.callbook;
  // Empty text becomes null, so a reader tests one value for "nothing to say".
  const auto text_or_null = [](const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); };
  // The compile time is the file's modification time, so it is null when there is no file to take
  // it from.
  std::string json = ",\"callbook\":{\"exists\":" + std::string(book.exists ? "true" : "false") +
                     ",\"entries\":" + std::to_string(book.entries) +
                     ",\"compiled\":" + (book.exists ? JsonString(time_text(book.compiled)) : std::string("null")) +
                     ",\"problem\":" + text_or_null(book.problem) + ",\"run\":";
  const auto& run = book.run;
  // The whole run is null when none is recorded, rather than an object full of empty times. Within
  // a run, the end is null until it has ended.
  json += !run.recorded ? std::string("null")
                        : "{\"started\":" + JsonTime(run.started, time_text) + ",\"ended\":" +
                              (run.ended_run ? JsonTime(run.ended, time_text) : "null") + ",\"compiled\":" +
                              (run.compiled ? "true" : "false") + ",\"said\":" + text_or_null(run.said) +
                              ",\"next\":" + JsonTime(run.next, time_text) + ",\"overdue\":" +
                              (run.overdue ? "true" : "false") + ",\"stopped\":" + (run.stopped ? "true" : "false") +
                              "}";
  json += ",\"sources\":[";
  for (std::size_t i = 0; i < book.sources.size(); ++i) {
    const auto& source = book.sources[i];
    // The comma goes before each element but the first, which leaves none trailing; JSON does not
    // allow one.
    json += std::string(i ? "," : "") + "{\"kind\":" + JsonString(source.kind) + ",\"path\":" +
            JsonString(source.path) + ",\"stations\":" + std::to_string(source.stations) + ",\"date\":" +
            text_or_null(source.date) + ",\"stale\":" + (source.stale ? "true" : "false") +
            ",\"fix\":" + text_or_null(source.fix) + ",\"url\":" + text_or_null(source.url) +
            ",\"fetched\":" + JsonTime(source.fetched, time_text) + ",\"fetch\":" + text_or_null(source.fetch) +
            ",\"fetch_said\":" + text_or_null(source.fetch_said) + ",\"download\":" + text_or_null(source.download) +
            ",\"download_said\":" + text_or_null(source.download_said) + "}";
  }
  json += "]},\"misses\":[";
  for (std::size_t i = 0; i < s.misses.size(); ++i) {
    json += std::string(i ? "," : "") + "{\"time\":" + JsonString(time_text(s.misses[i].at)) +
            ",\"call\":" + JsonString(s.misses[i].call) + ",\"sender\":" + JsonString(s.misses[i].sender) + "}";
  }
  return json + "]";
}

// The series about sources and about the run are left out when there are none, so a missing series
// means "not known" and a 0 means "none failed". The last two are given at every call.
std::string CallbookMetrics(const StatusSnapshot& s) {
  std::string sources;
  if (!s.callbook.sources.empty()) {
    // Written by hand because one name carries many labelled samples: its HELP and TYPE lines may
    // stand only once, ahead of them all.
    sources = "# HELP velmod_callbook_source_stations Stations each source of the callbook gave.\n"
              "# TYPE velmod_callbook_source_stations gauge\n";
    std::size_t stale = 0, failed = 0;
    // A label's value: backslash, quote and line end escaped.
    const auto label = [](const std::string& text) {
      std::string value;
      for (const char c : text) {
        // A real line end would cut the sample in two, so it becomes a backslash and an n, and the
        // character itself is skipped. A quote in a path, as in a"b, comes out as a\"b.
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
      // Each flag adds 0 or 1. A source that is both old and failed counts in both totals, so the
      // two must not be summed to get the number of sources in trouble.
      stale += source.stale;
      failed += source.failed();
    }
    sources += MetricText("velmod_callbook_sources_stale", "gauge",
                          "Sources of the callbook older than VELMOD_CALLBOOK_MAX_AGE_DAYS.", stale) +
               MetricText("velmod_callbook_sources_fetch_failed", "gauge",
                          "Sources whose last fetch failed or whose download was refused.", failed);
  }
  const auto& run = s.callbook.run;
  if (run.recorded) {
    // Stays 0 while a run is under way; it turns to 1 only when the run ends without compiling or
    // has gone on too long.
    sources += MetricText("velmod_callbook_last_run_failed", "gauge",
                          "1 when the last run of the callbook's sources did not compile, or never ended.",
                          (run.ended_run && !run.compiled) || run.stopped ? 1 : 0) +
               MetricText("velmod_callbook_last_run_started_seconds", "gauge",
                          "When the last run of the callbook's sources started, seconds since 1970.",
                          static_cast<std::uint64_t>(
                              std::chrono::duration_cast<std::chrono::seconds>(run.started.time_since_epoch()).count()));
  }
  return sources +
         MetricText("velmod_callbook_stations", "gauge", "Stations in the callbook (rcommand/qth.dat).",
                    s.callbook.entries) +
         MetricText("velmod_not_in_list_last_day", "gauge",
                    "Questions answered \"Not in the list.\" in the last 24 hours.", s.misses.size());
}

}  // namespace velmod
