/*
 * Detects changes by comparing stat results with a baseline taken at construction and replaced at
 * each difference, so one change is reported once.
 */
#include "velmod_runtime/file_watch.h"

namespace velmod_runtime {

bool FileWatch::Signature::operator==(const Signature& o) const {
  // The inode tells a file replaced by another of equal size and times; the change time tells an
  // edit whose modification time was set back.
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
         changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

FileWatch::FileWatch(std::string path) : path_(std::move(path)), last_(Read()) {}

FileWatch::Signature FileWatch::Read() const {
  struct stat st {};
  Signature s;
  if (::stat(path_.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.changed = st.st_ctim;
  return s;
}

bool FileWatch::Changed() {
  const Signature now = Read();
  if (now == last_) return false;
  last_ = now;
  return true;
}

}  // namespace velmod_runtime
