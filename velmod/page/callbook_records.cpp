/*
 * Turns the two texts kept beside the callbook into the data the page shows. ParseCallbookSources
 * reads the source list first, MergeCallbookRun then writes the last run's fetch results into that
 * same list, and StaleFix words a remedy from the merged fields. That order matters: before the
 * merge a source has no address or fetch state, so StaleFix would say its address is not given.
 */
#include "velmod/page/callbook_records.h"

#include <cstdlib>
#include <sstream>

#include "station_folder/callbook_run.h"

namespace velmod_runtime {
namespace {

// Second 0 becomes the epoch, which the page's code reads as "no such time".
velmod::WallTime AtSecond(std::int64_t seconds) {
  return velmod::WallTime(std::chrono::duration_cast<velmod::WallTime::duration>(std::chrono::seconds(seconds)));
}

}  // namespace

std::vector<velmod::CallbookSource> ParseCallbookSources(std::string_view text) {
  std::vector<velmod::CallbookSource> sources;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    // The date may be left out, but a line with fewer than three fields is skipped whole. A
    // trailing tab adds no field, so an empty date at the end of a line also gives three.
    if (fields.size() < 3) continue;
    velmod::CallbookSource source;
    source.kind = fields[0];
    source.path = fields[1];
    // Text that is no number gives 0 stations rather than an error.
    source.stations = std::strtoull(fields[2].c_str(), nullptr, 10);
    if (fields.size() > 3) source.date = fields[3];
    sources.push_back(std::move(source));
  }
  return sources;
}

velmod::CallbookRunView MergeCallbookRun(std::string_view run_text, std::vector<velmod::CallbookSource>& sources,
                                         velmod::WallTime now) {
  velmod::CallbookRunView view;
  const auto run = station_folder::ParseCallbookRun(run_text);
  // A start of 0 stands for no run; the view goes back with recorded false and sources untouched.
  if (run.started == 0) return view;
  view.recorded = true;
  view.started = AtSecond(run.started);
  view.ended_run = run.ended != 0;
  view.ended = AtSecond(run.ended);
  view.compiled = run.compiled;
  view.said = run.said;
  view.next = view.started + CallbookRunEvery;
  // A day's grace after the due time: started on the 1st at 06:00, due on the 8th at 06:00,
  // overdue only after the 9th at 06:00.
  view.overdue = now > view.next + std::chrono::days(1);
  view.stopped = !view.ended_run && now > view.started + CallbookRunTakesAtMost;
  for (const auto& s : run.sources) {
    velmod::CallbookSource* source = nullptr;
    for (auto& known : sources) {
      if (known.path == s.path) source = &known;
    }
    if (!source) {
      sources.push_back({});
      // The pointer is used only within this pass, because a later push_back may move the vector's
      // elements.
      source = &sources.back();
      source->kind = s.kind;
      source->path = s.path;
      source->date = s.date;
    }
    source->url = s.url;
    source->fetched = s.fetched_at ? AtSecond(s.fetched_at) : velmod::WallTime{};
    source->fetch = s.fetch;
    source->fetch_said = s.fetch_said;
    source->download = s.download;
    source->download_said = s.download_said;
  }
  return view;
}

// Goes from the most basic cause to the least: no address, failed fetch, refused download, never
// fetched. Only when none of these holds is the publisher's own list the likely reason.
std::string StaleFix(const velmod::CallbookSource& source) {
  if (source.url.empty()) {
    return "give its line in the sources file the address it is published at (" + source.kind +
           " https://... " + source.path + "), and the weekly run fetches it; or fetch it anew by hand";
  }
  if (source.fetch == "failed") return "its last fetch failed: " + source.fetch_said;
  if (source.download == "refused") return "its last download was refused: " + source.download_said;
  if (source.fetched == velmod::WallTime{}) return "it has not been fetched yet: sudo systemctl start velmo-callbook";
  return "fetched, but not changed by its publisher since: is " + source.url + " still where it is published?";
}

}  // namespace velmod_runtime
