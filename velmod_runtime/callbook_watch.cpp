/*
 * Compares the callbook file's identity with that of the previous look and records a note only
 * when it differs or at the first look; the returned view is built afresh on every call.
 */
#include "velmod_runtime/callbook_watch.h"

#include "qthfile/station_record.h"

namespace velmod_runtime {

velmod::CallbookView CallbookWatch::Check() {
  const auto file = env_.files().Identify(path_);
  velmod::CallbookView view;
  view.exists = file.exists;
  // Whole records only: a partial one at the end is not counted, and a file shorter than one
  // record counts as empty.
  view.entries = file.size / qthfile::StationRecordSize;
  view.compiled = velmod::WallTime(std::chrono::duration_cast<velmod::WallTime::duration>(
      std::chrono::nanoseconds(file.modified_ns)));
  if (looked_ && file == last_) return view;
  const bool first = !looked_;
  looked_ = true;
  last_ = file;
  const std::string how = "; every question is answered \"Not in the list.\" until ordwin writes one "
                          "(ordwin -o rcommand/qth.dat LIST)";
  if (!file.exists) {
    events_.Record(velmod::Note(path_ + ": no callbook here" + how));
  } else if (view.entries == 0) {
    events_.Record(velmod::Note(path_ + ": the callbook is empty" + how));
  } else {
    events_.Record(velmod::Note(std::string(first ? "the callbook " : "the callbook changed: ") + path_ + " holds " +
                                std::to_string(view.entries) + (view.entries == 1 ? " station" : " stations")));
  }
  return view;
}

}  // namespace velmod_runtime
