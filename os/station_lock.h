// One velmod per station folder: a lock on rcommand/velmod.lock, held as
// long as the process lives. The system drops it when the process ends,
// however it ends (no stale lock after a crash or SIGKILL).
#pragma once

#include <string>

namespace os {

class StationLock {
 public:
  // Takes the lock. false with *error set when another process holds it (the
  // message names that process) or the lock file cannot be opened.
  bool Take(const std::string& lock_path, std::string* error);
  ~StationLock();

 private:
  int fd_ = -1;
};

}  // namespace os
