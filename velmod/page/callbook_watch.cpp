/*
 * Watches the callbook and the two files kept beside it, and gives the page a fresh view at each
 * Check. Check compares the three files' identities with those it saw last; only when one differs
 * does it read the texts again, test the callbook and write notes to the event sink. Between
 * changes it works from the kept texts and the kept problem. Ages and lateness are still worked
 * out anew each time, because they change with the clock alone.
 */
#include "velmod/page/callbook_watch.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "base/counted.h"
#include "qthfile/station_record.h"
#include "station_folder/callbook_run.h"
#include "velmod/page/callbook_records.h"

namespace velmod_runtime {

velmod::CallbookView CallbookWatch::Check() {
  const auto file = env_.files().Identify(path_);
  velmod::CallbookView view;
  view.exists = file.exists;
  // Whole division drops a partial record at the end; ProblemOf reports such a file, so the count
  // is not shown as if it were good.
  view.entries = file.size / qthfile::StationRecordSize;
  view.compiled = velmod::WallTime(std::chrono::duration_cast<velmod::WallTime::duration>(
      std::chrono::nanoseconds(file.modified_ns)));
  view.max_age_days = max_age_days_;
  // Run on both paths through Check. The merge must come before the ages, since it can add sources
  // of its own and supplies the fetch fields StaleFix reads.
  const auto with_sources = [&] {
    // Without a callbook the list of what it was made from no longer applies, but the run is still
    // merged, so the sources it names are shown.
    view.sources = file.exists ? ParseCallbookSources(sources_text_) : std::vector<velmod::CallbookSource>{};
    view.run = MergeCallbookRun(run_text_, view.sources, env_.WallNow());
    // A source's age counts from its date to today, whatever the callbook's.
    const auto today = std::chrono::floor<std::chrono::days>(env_.WallNow());
    for (auto& source : view.sources) {
      int y = 0, m = 0, d = 0;
      // A source with no date, or one not written as year-month-day, is not judged and is not
      // marked as old.
      if (std::sscanf(source.date.c_str(), "%d-%d-%d", &y, &m, &d) != 3) continue;
      const std::chrono::sys_days dated = std::chrono::year{y} / std::chrono::month{static_cast<unsigned>(m)} /
                                          std::chrono::day{static_cast<unsigned>(d)};
      // Strictly more than the limit: with 60 days allowed, a source dated 60 days ago passes and
      // one dated 61 days ago is stale.
      source.stale = today - dated > std::chrono::days(max_age_days_);
      if (source.stale) source.fix = StaleFix(source);
    }
  };
  // Looked at again only when it changed (its mode and owner too), or what
  // it was made from did (ordwin writes that right after it), or its run.
  const auto sources_file = env_.files().Identify(path_ + ".sources");
  const auto run_file = env_.files().Identify(station_folder::CallbookRunPath(path_));
  if (looked_ && file == last_ && sources_file == last_sources_ && run_file == last_run_) {
    view.problem = problem_;
    // Nothing on disk changed, yet a source may have passed its age limit or a run become overdue
    // since the last look.
    with_sources();
    return view;
  }
  const bool first = !looked_;
  // Worked out before the remembered identities are overwritten below; after that every comparison
  // would say "unchanged".
  const bool callbook_changed = first || file != last_ || sources_file != last_sources_;
  looked_ = true;
  last_ = file;
  last_sources_ = sources_file;
  const bool run_changed = first || run_file != last_run_;
  last_run_ = run_file;
  problem_ = file.exists ? ProblemOf(file) : "";
  view.problem = problem_;
  sources_text_ = ReadBeside(".sources");
  run_text_ = ReadBeside(".run");
  with_sources();
  // The run and the callbook are reported apart: a failed run that leaves the callbook as it was
  // logs its failure without repeating the station count.
  if (run_changed) SayRun(view);
  if (!callbook_changed) return view;
  const std::string how = "; every question is answered \"Not in the list.\" until ordwin writes one "
                          "(ordwin -o rcommand/qth.dat LIST)";
  if (!problem_.empty()) {
    events_.Record(velmod::Note(problem_ + "; no question is taken (nor acknowledged) until it is mended"));
  } else if (!file.exists) {
    events_.Record(velmod::Note(path_ + ": no callbook here" + how));
  } else if (view.entries == 0) {
    events_.Record(velmod::Note(path_ + ": the callbook is empty" + how));
  } else {
    std::string made;
    // An empty made marks the first source, which gets the "made from" lead-in; the later ones get
    // a comma.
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

// Check calls this only when the run's file has changed, which is what keeps a failure to one set
// of notes. A run not yet ended says nothing; its end changes the file and brings another call.
void CallbookWatch::SayRun(const velmod::CallbookView& view) {
  const auto& run = view.run;
  if (!run.recorded || !run.ended_run) return;
  if (!run.compiled) {
    events_.Record(velmod::Note("the last run of the callbook's sources failed: " + run.said +
                                "; the callbook as it was is kept (rcommand/qth.dat.run)"));
  }
  // Gone through even when the run compiled, since it can succeed using the old file of a source
  // whose fetch failed.
  for (const auto& source : view.sources) {
    if (!source.failed()) continue;
    events_.Record(velmod::Note("the callbook's source " + source.kind + " " + source.url + ": " +
                                (source.fetch == "failed" ? "its fetch failed: " + source.fetch_said
                                                          : "its download was refused: " + source.download_said) +
                                "; its old file " + source.path + " is kept"));
  }
}

std::string CallbookWatch::ProblemOf(const env::FileIdentity& file) const {
  if (const auto readable = env_.files().CheckReadable(path_); !readable) {
    return readable.error().Within("the callbook cannot be read by velmod's user").message() +
           " (ordwin writes it readable; after a copy by another user: chmod 644 " + path_ + ")";
  }
  // An empty file passes, as 0 leaves no remainder; Check reports that case as an empty callbook.
  // A file of two and a half records is described as 2 whole records and the bytes left over.
  if (const auto rest = file.size % qthfile::StationRecordSize; rest != 0) {
    return path_ + " is no callbook ordwin wrote: " + std::to_string(file.size) + " bytes are " +
           std::to_string(file.size / qthfile::StationRecordSize) + " whole records of " +
           std::to_string(qthfile::StationRecordSize) + " bytes and " + std::to_string(rest) +
           " more (a station list copied over it? compile it: ordwin -o " + path_ + " LIST)";
  }
  return "";
}

std::string CallbookWatch::ReadBeside(const std::string& suffix) const {
  const auto text = env_.files().Read(path_ + suffix, 64 * 1024);
  // A failed read and a read that yields no text both end as an empty string, so callers cannot
  // tell them apart.
  return text && *text ? **text : std::string();
}

}  // namespace velmod_runtime
