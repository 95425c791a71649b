/*
 * Builds one callbook from several sources. RunCallbook reads the sources file, fetches if asked,
 * lets Gather write the stations of all sources into one temporary list, and passes that list to
 * the compile hook. Downloads are judged while gathering but moved only later by Settle, once it
 * is known whether the callbook was written. Each Download refers to its source by index, so the
 * vector of sources must stay as it is from Gather to Settle. The run record is written when the
 * work starts and again when it ends.
 */
#include "ordwin/callbook_sources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/replacement_file.h"
#include "ordwin/exit_status.h"
#include "ordwin/temporary_file.h"
#include "qthfile/station_record.h"
#include "station_folder/callbook_run.h"

namespace ordwin {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A download's fate, once the compile read it.
struct Download {
  // Index into the vector of sources given to Gather, not a line of the sources file.
  std::size_t source = 0;
  bool taken = false;
  std::string why;  // refused: why
};

// A source whose download was refused stands in both vectors: in downloads with the reason, and in
// taken with its old file's count.
struct Gathered {
  std::vector<SourceTaken> taken;
  std::vector<Download> downloads;
  std::int64_t stations = 0;
};

// Every source's stations into list_path, a download waiting read in its
// source's place and checked; what a refused one wrote is written over.
base::Result<Gathered> Gather(const std::vector<Source>& sources, const std::string& list_path,
                              const std::string& output, std::chrono::system_clock::time_point today,
                              bool allow_fewer) {
  std::ofstream out(list_path, std::ios::binary | std::ios::trunc);
  if (!out) return base::Error(list_path + ": cannot write");
  const auto last = LastStations(output);
  // -1 stands for a path with no earlier count, for which the comparison is skipped.
  const auto last_of = [&](const std::string& path) -> std::int64_t {
    for (const auto& [p, n] : last) {
      if (p == path) return n;
    }
    return -1;
  };
  Gathered gathered;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& source = sources[i];
    const std::string waiting = DownloadPath(source.path);
    if (!source.url.empty() && Exists(waiting)) {
      const auto at = out.tellp();
      auto read = TakeSource(source, waiting, today, out);
      std::string why = read ? "" : read.error().message();
      // Only a download that read without error is compared with the earlier count; otherwise the
      // read error is already the reason.
      if (read && !allow_fewer) {
        if (const auto n = last_of(source.path); n >= 0) why = FarFewer(n, read->stations);
        if (!why.empty()) why += " (--allow-fewer takes it)";
      }
      gathered.downloads.push_back({i, why.empty(), why});
      if (why.empty()) {
        gathered.stations += read->stations;
        gathered.taken.push_back(std::move(*read));
        continue;
      }
      // Back to where this source began. The code then falls through to the read below, as if no
      // download had been waiting.
      out.seekp(at);
      if (!Exists(source.path)) {
        return base::Error(source.path + ": its download is refused (" + why + "), and there is no older file to "
                                         "compile in its place");
      }
    }
    // Unlike a refused download, a failure on the source's own file ends the whole gathering.
    auto read = TakeSource(source, source.path, today, out);
    if (!read) return read.error();
    gathered.stations += read->stations;
    gathered.taken.push_back(std::move(*read));
  }
  // The write position, not the file's size, is where the list ends. If a refused download wrote
  // 900 bytes from offset 100 and the old file then wrote 600, end is 700 while the file may be
  // 1000 bytes long.
  const auto end = out.tellp();
  // Buffered lines must reach the file before it is cut to size. A write that failed earlier shows
  // here too, since the stream stays in its failed state.
  if (!out.flush()) return base::Error(list_path + ": cannot write");
  out.close();
  // What a refused download wrote past the end is no line of the list.
  std::error_code cut;
  std::filesystem::resize_file(list_path, static_cast<std::uintmax_t>(end), cut);
  if (cut) return base::Error(list_path + ": cannot write: " + cut.message());
  return gathered;
}

// The callbook at output may be replaced by one of `stations`: why not.
std::string Replaces(const std::string& output, std::int64_t stations) {
  struct stat st {};
  if (::stat(output.c_str(), &st) != 0) return "";
  // Records have a fixed size, so the old callbook's length gives its station count without
  // reading it.
  const auto old = static_cast<std::int64_t>(st.st_size / qthfile::StationRecordSize);
  const auto why = FarFewer(old, stations);
  return why.empty() ? "" : output + ": the new callbook " + why + ": the old one is kept (if that is meant: "
                                      "--allow-fewer)";
}

// A download taken replaces its source's file; one refused is kept aside.
void Settle(const std::vector<Source>& sources, const std::vector<Download>& downloads, bool taken_too,
            const std::function<void(const std::string&)>& say) {
  // With taken_too false, accepted downloads stay waiting under their own name for a later run,
  // while refused ones are still set aside.
  for (const auto& d : downloads) {
    if (d.taken && !taken_too) continue;
    const Source& source = sources[d.source];
    const std::string waiting = DownloadPath(source.path);
    const std::string to = d.taken ? source.path : RefusedPath(source.path);
    // Read first so that what the fetch noted survives: only the two download fields change before
    // the state is written back.
    FetchState state = ReadFetchState(source.path);
    // rename replaces a file already at the target, so an earlier refused copy gives way to the
    // newer one. If it fails, the state is left alone and the other downloads are still settled.
    if (::rename(waiting.c_str(), to.c_str()) != 0) {
      say(waiting + ": cannot be moved to " + to + ": " + std::strerror(errno));
      continue;
    }
    state.download = d.taken ? "taken" : "refused";
    state.download_said = d.why;
    if (auto kept = WriteFetchState(source.path, state); !kept) say(kept.error().message());
  }
}

station_folder::CallbookRun RunOf(const std::vector<Source>& sources, const std::vector<SourceTaken>& taken,
                                  std::int64_t started) {
  station_folder::CallbookRun run;
  run.started = started;
  for (const auto& source : sources) {
    station_folder::CallbookRunSource s{source.kind, source.path, source.url, 0, "", "", "", "", "", 0};
    if (!source.url.empty()) {
      // Read from disk for each record, so one made after Settle shows what became of the download
      // in this run.
      const FetchState state = ReadFetchState(source.path);
      s.fetched_at = state.attempted;
      s.fetch = state.outcome;
      s.fetch_said = state.said;
      s.download = state.download;
      s.download_said = state.download_said;
    }
    for (const auto& t : taken) {
      // The line is compared as well as the path, so two entries naming the same file are told
      // apart. A source without a match keeps an empty date and 0 stations.
      if (t.source.path == source.path && t.source.line == source.line) {
        s.date = t.date;
        s.stations = t.stations;
      }
    }
    run.sources.push_back(std::move(s));
  }
  return run;
}

}  // namespace

std::string FarFewer(std::int64_t last, std::int64_t stations) {
  // Exactly half passes: with 100 last, 50 stations are accepted (100 >= 100) and 49 are not (98 <
  // 100). A last count of 0 or less gives nothing to compare with.
  if (last <= 0 || stations * 2 >= last) return "";
  return "holds " + std::to_string(stations) + (stations == 1 ? " station" : " stations") + " where the last held " +
         std::to_string(last) + (stations == 0 ? "" : ", fewer than half");
}

int RunCallbook(const CallbookSettings& settings, const CallbookHooks& hooks) {
  const std::int64_t started = hooks.now();
  const bool recorded = settings.compile && !settings.check_only;
  std::vector<Source> sources;
  std::vector<SourceTaken> taken;
  // What the run came to, kept beside the callbook (a failure too).
  const auto record = [&](bool compiled, const std::string& said, bool ended = true) {
    if (!recorded) return;
    auto run = RunOf(sources, taken, started);
    run.ended = ended ? hooks.now() : 0;
    run.compiled = compiled;
    run.said = said;
    const auto path = station_folder::CallbookRunPath(settings.output);
    if (auto kept = base::ReplaceFileContent(path, station_folder::CallbookRunText(run)); !kept) {
      hooks.say(kept.error().message());
    }
  };
  const auto fail = [&](const std::string& why, int status = ExitFileProblem) {
    hooks.say(why);
    record(false, why);
    return status;
  };
  auto read = ReadSources(settings.sources_file);
  if (!read) return fail(read.error().message());
  sources = std::move(*read);
  if (const auto same = SourceThatIs(sources, settings.output); same && !settings.check_only) {
    return fail(settings.output + ": is the source " + *same + " itself; write the station file to another file");
  }
  // Recorded before the slow work with an end time of 0; a run cut short leaves this unfinished
  // record behind.
  record(false, "", false);
  bool fetch_failed = false;
  if (settings.fetch) {
    for (const auto& fetched : FetchSources(sources, hooks.fetch, settings.limits, started)) {
      hooks.say(fetched.said);
      // A failed fetch does not stop the run; it only turns a successful exit status into
      // ExitFetchFailed at the end.
      fetch_failed = fetch_failed || fetched.failed;
    }
  }
  if (!settings.compile) return fetch_failed ? ExitFetchFailed : ExitConverted;
  if (settings.allow_fewer && !settings.check_only) {
    // The operator takes what was refused as far smaller: a download
    // refused, and not fetched anew since, is checked again.
    for (const auto& source : sources) {
      if (source.url.empty() || Exists(DownloadPath(source.path)) || !Exists(RefusedPath(source.path))) continue;
      if (::rename(RefusedPath(source.path).c_str(), DownloadPath(source.path).c_str()) == 0) {
        hooks.say(RefusedPath(source.path) + ": checked again, with --allow-fewer");
      }
    }
  }
  // From here on, each way out must unlink the temporary list.
  const auto list = TemporaryList("the sources");
  if (!list) return fail(list.error().message());
  const std::chrono::system_clock::time_point today{std::chrono::seconds(started)};
  auto gathered = Gather(sources, *list, settings.output, today, settings.allow_fewer);
  if (!gathered) {
    ::unlink(list->c_str());
    return fail(gathered.error().message());
  }
  // Copied before the later checks so that a failure recorded from here on still carries each
  // source's date and count.
  taken = gathered->taken;
  for (const auto& said : SourcesSaid(settings.sources_file, taken, settings.verbose)) hooks.say(said);
  bool refused = false;
  for (const auto& d : gathered->downloads) {
    if (d.taken) continue;
    refused = true;
    const Source& s = sources[d.source];
    hooks.say(s.kind + " " + s.url + ": the download " + DownloadPath(s.path) + " is refused: " + d.why + "; " +
              s.path + " is compiled in its place, and the download kept as " + RefusedPath(s.path));
  }
  if (!settings.check_only) {
    const auto why = settings.allow_fewer ? "" : Replaces(settings.output, gathered->stations);
    if (!why.empty()) {
      ::unlink(list->c_str());
      // The old callbook stays, so accepted downloads must not yet replace the files it was built
      // from.
      Settle(sources, gathered->downloads, false, hooks.say);
      return fail(why);
    }
  }
  std::string failure;
  const int status = hooks.compile(*list, &failure);
  ::unlink(list->c_str());
  // A check leaves before Settle, so waiting downloads keep their names.
  if (settings.check_only) return status;
  Settle(sources, gathered->downloads, status == ExitConverted, hooks.say);
  if (status != ExitConverted) {
    record(false, failure.empty() ? "the callbook was not written" : failure);
    return status;
  }
  // Written only after a successful compile, so a failed one leaves the earlier counts as they
  // were.
  if (auto kept = base::ReplaceFileContent(SourcesRecordPath(settings.output), SourcesRecordText(taken)); !kept) {
    return fail(kept.error().message());
  }
  const std::int64_t n = gathered->stations;
  record(true, std::to_string(n) + (n == 1 ? " station" : " stations") + " from " + std::to_string(sources.size()) +
                   (sources.size() == 1 ? " source" : " sources") +
                   (fetch_failed || refused ? "; a source's fetch or download failed: its old file was compiled" : ""));
  return fetch_failed || refused ? ExitFetchFailed : ExitConverted;
}

}  // namespace ordwin
