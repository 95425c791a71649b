/*
 * Reports the state of the callbook file for each caller of Check and records an event only when
 * something changed. Check compares the identities of the callbook and of its ".sources" companion
 * with those it saw last. When both match, it reuses the remembered problem and source list.
 * Otherwise it judges the file through ProblemOf, reads the companion through ReadSources and
 * records one note with the outcome. Source ages are worked out anew on every call.
 */
#include "velmod_runtime/callbook_watch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "base/counted.h"
#include "qthfile/station_record.h"

namespace velmod_runtime {

velmod::CallbookView CallbookWatch::Check() {
  const auto file = env_.files().Identify(path_);
  velmod::CallbookView view;
  view.exists = file.exists;
  view.entries = file.size / qthfile::StationRecordSize;
  view.compiled = velmod::WallTime(std::chrono::duration_cast<velmod::WallTime::duration>(
      std::chrono::nanoseconds(file.modified_ns)));
  view.max_age_days = max_age_days_;
  const auto with_sources = [&] {
    // A source's age counts from its date to today, whatever the callbook's.
    view.sources = sources_;
    // Whole UTC days, so that a source's age changes at midnight UTC and not with the hour of the
    // check.
    const auto today = std::chrono::floor<std::chrono::days>(env_.WallNow());
    for (auto& source : view.sources) {
      int y = 0, m = 0, d = 0;
      // A source with an empty or unparsable date is skipped and keeps its default staleness.
      if (std::sscanf(source.date.c_str(), "%d-%d-%d", &y, &m, &d) != 3) continue;
      const std::chrono::sys_days dated = std::chrono::year{y} / std::chrono::month{static_cast<unsigned>(m)} /
                                          std::chrono::day{static_cast<unsigned>(d)};
      // Strictly older: with a limit of 30 days, a source dated 1 March is not yet stale on 31
      // March, but is on 1 April.
      source.stale = today - dated > std::chrono::days(max_age_days_);
    }
  };
  // Looked at again only when it changed (its mode and owner too), or what
  // it was made from did (ordwin writes that right after it).
  const auto sources_file = env_.files().Identify(path_ + ".sources");
  // Without looked_, a callbook missing from the start could match the default identity and never
  // be announced.
  if (looked_ && file == last_ && sources_file == last_sources_) {
    view.problem = problem_;
    with_sources();
    return view;
  }
  const bool first = !looked_;
  looked_ = true;
  last_ = file;
  last_sources_ = sources_file;
  // A missing file is not a problem here: questions are still taken then, while a non-empty
  // problem stops them.
  problem_ = file.exists ? ProblemOf(file) : "";
  view.problem = problem_;
  sources_ = file.exists ? ReadSources() : std::vector<velmod::CallbookSource>{};
  with_sources();
  const std::string how = "; every question is answered \"Not in the list.\" until ordwin writes one "
                          "(ordwin -o rcommand/qth.dat LIST)";
  // The problem goes first: a file shorter than one record has 0 entries too, and would otherwise
  // be called empty.
  if (!problem_.empty()) {
    events_.Record(velmod::Note(problem_ + "; no question is taken (nor acknowledged) until it is mended"));
  } else if (!file.exists) {
    events_.Record(velmod::Note(path_ + ": no callbook here" + how));
  } else if (view.entries == 0) {
    events_.Record(velmod::Note(path_ + ": the callbook is empty" + how));
  } else {
    std::string made;
    for (const auto& source : view.sources) {
      made += std::string(made.empty() ? "; made from " : ", ") + source.kind + " " + source.path + " (" +
              base::Counted(source.stations, "station") +
              (source.date.empty() ? "" : ", of " + source.date) + (source.stale ? ", older than " +
              base::Counted(static_cast<std::uint64_t>(max_age_days_), "day") : "") + ")";
    }
    events_.Record(velmod::Note(std::string(first ? "the callbook " : "the callbook changed: ") + path_ + " holds " +
                                base::Counted(view.entries, "station") + made));
  }
  return view;
}

std::string CallbookWatch::ProblemOf(const env::FileIdentity& file) const {
  if (const auto readable = env_.files().CheckReadable(path_); !readable) {
    return readable.error().Within("the callbook cannot be read by velmod's user").message() +
           " (ordwin writes it readable; after a copy by another user: chmod 644 " + path_ + ")";
  }
  // An empty file leaves no remainder and passes, so Check reports it as empty instead.
  if (const auto rest = file.size % qthfile::StationRecordSize; rest != 0) {
    return path_ + " is no callbook ordwin wrote: " + std::to_string(file.size) + " bytes are " +
           std::to_string(file.size / qthfile::StationRecordSize) + " whole records of " +
           std::to_string(qthfile::StationRecordSize) + " bytes and " + std::to_string(rest) +
           " more (a station list copied over it? compile it: ordwin -o " + path_ + " LIST)";
  }
  return "";
}

std::vector<velmod::CallbookSource> CallbookWatch::ReadSources() const {
  std::vector<velmod::CallbookSource> sources;
  const auto text = env_.files().Read(path_ + ".sources", 64 * 1024);
  // The companion is optional: without it the note just omits what the callbook was made from.
  if (!text || !*text) return sources;
  std::istringstream lines(**text);
  for (std::string line; std::getline(lines, line);) {
    // KIND TAB PATH TAB STATIONS TAB DATE
    std::vector<std::string> fields;
    std::istringstream split(line);
    // A trailing tab yields no last field, so a line with an empty date has three fields, which is
    // enough.
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() < 3) continue;
    velmod::CallbookSource source;
    source.kind = fields[0];
    source.path = fields[1];
    source.stations = std::strtoull(fields[2].c_str(), nullptr, 10);
    if (fields.size() > 3) source.date = fields[3];
    sources.push_back(std::move(source));
  }
  return sources;
}

}  // namespace velmod_runtime
