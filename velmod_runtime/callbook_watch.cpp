#include "velmod_runtime/callbook_watch.h"

#include "qthfile/station_record.h"

namespace velmod_runtime {

velmod::CallbookView CallbookWatch::Check() {
  const auto file = env_.files().Identify(path_);
  velmod::CallbookView view;
  view.exists = file.exists;
  view.entries = file.size / qthfile::StationRecordSize;
  view.compiled = velmod::WallTime(std::chrono::duration_cast<velmod::WallTime::duration>(
      std::chrono::nanoseconds(file.modified_ns)));
  // Looked at again only when it changed (its mode and owner too).
  if (looked_ && file == last_) {
    view.problem = problem_;
    return view;
  }
  const bool first = !looked_;
  looked_ = true;
  last_ = file;
  problem_ = file.exists ? ProblemOf(file) : "";
  view.problem = problem_;
  const std::string how = "; every question is answered \"Not in the list.\" until ordwin writes one "
                          "(ordwin -o rcommand/qth.dat LIST)";
  if (!problem_.empty()) {
    events_.Record(velmod::Note(problem_ + "; no question is taken (nor acknowledged) until it is mended"));
  } else if (!file.exists) {
    events_.Record(velmod::Note(path_ + ": no callbook here" + how));
  } else if (view.entries == 0) {
    events_.Record(velmod::Note(path_ + ": the callbook is empty" + how));
  } else {
    events_.Record(velmod::Note(std::string(first ? "the callbook " : "the callbook changed: ") + path_ + " holds " +
                                std::to_string(view.entries) + (view.entries == 1 ? " station" : " stations")));
  }
  return view;
}

std::string CallbookWatch::ProblemOf(const env::FileIdentity& file) const {
  if (const auto readable = env_.files().CheckReadable(path_); !readable) {
    return readable.error().Within("the callbook cannot be read by velmod's user").message() +
           " (ordwin writes it readable; after a copy by another user: chmod 644 " + path_ + ")";
  }
  if (const auto rest = file.size % qthfile::StationRecordSize; rest != 0) {
    return path_ + " is no callbook ordwin wrote: " + std::to_string(file.size) + " bytes are " +
           std::to_string(file.size / qthfile::StationRecordSize) + " whole records of " +
           std::to_string(qthfile::StationRecordSize) + " bytes and " + std::to_string(rest) +
           " more (a station list copied over it? compile it: ordwin -o " + path_ + " LIST)";
  }
  return "";
}

}  // namespace velmod_runtime
