/*
 * Turns a CallbookRun into lines of tab-separated fields and back. Writing passes each free text
 * through Field, so that it cannot break a line or shift a column; reading cuts the text at line
 * feeds, Split cuts each line at tabs, and Number converts times and counts. Both directions must
 * keep the same column order for a source.
 */
#include "station_folder/callbook_run.h"

#include <cstdlib>

namespace station_folder {
namespace {

// A field as it is kept: no tab or line end inside it.
std::string Field(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return field;
}

// Empty fields keep their place: "a\t\tb" gives three fields, and an empty line gives one empty
// field, which the parser then passes over.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The copy supplies the terminating null strtoll needs; text that does not begin with a number
// gives 0.
std::int64_t Number(std::string_view text) { return std::strtoll(std::string(text).c_str(), nullptr, 10); }

}  // namespace

std::string CallbookRunText(const CallbookRun& run) {
  std::string text = "started\t" + std::to_string(run.started) + "\n";
  if (run.ended) text += "ended\t" + std::to_string(run.ended) + "\n";
  // "failed" and "running" both read back as not compiled; only the "ended" line tells them apart.
  text += std::string("result\t") + (run.compiled ? "compiled" : run.ended ? "failed" : "running") + "\n";
  if (!run.said.empty()) text += "said\t" + Field(run.said) + "\n";
  for (const auto& s : run.sources) {
    text += "source\t" + Field(s.kind) + "\t" + Field(s.path) + "\t" + Field(s.url) + "\t" +
            std::to_string(s.fetched_at) + "\t" + Field(s.fetch) + "\t" + Field(s.fetch_said) + "\t" +
            Field(s.download) + "\t" + Field(s.download_said) + "\t" + Field(s.date) + "\t" +
            std::to_string(s.stations) + "\n";
  }
  return text;
}

CallbookRun ParseCallbookRun(std::string_view text) {
  CallbookRun run;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto f = Split(line);
    if (f.size() < 2) continue;
    if (f[0] == "started") run.started = Number(f[1]);
    if (f[0] == "ended") run.ended = Number(f[1]);
    if (f[0] == "result") run.compiled = f[1] == "compiled";
    if (f[0] == "said") run.said = std::string(f[1]);
    // The word "source" and its ten values: a shorter line is dropped whole, and columns after the
    // eleventh are ignored.
    if (f[0] == "source" && f.size() >= 11) {
      run.sources.push_back({std::string(f[1]), std::string(f[2]), std::string(f[3]), Number(f[4]), std::string(f[5]),
                             std::string(f[6]), std::string(f[7]), std::string(f[8]), std::string(f[9]),
                             Number(f[10])});
    }
  }
  return run;
}

}  // namespace station_folder
