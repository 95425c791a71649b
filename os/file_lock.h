// An exclusive lock on a file, held as long as the FileLock lives. It is an
// open file description lock: closing another descriptor of the same file
// does not drop it (as it would a POSIX record lock), and the system drops it
// when the process ends, however it ends (no stale lock after a crash or
// SIGKILL). The holder writes its process number into the file, so that a
// process that finds the lock taken can name it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"
#include "env/file_system.h"

namespace os {

class FileLock {
 public:
  struct Busy {
    pid_t holder = 0;  // 0 when the file names no process
  };
  // Takes the lock on path, created (mode 0644) when missing and never
  // through a symbolic link or in anything but a regular file. nullopt
  // with *busy set when another process holds it; an error naming the file
  // when it cannot be opened or locked.
  static base::Result<std::optional<FileLock>> Take(const std::string& path, Busy* busy);

  // Whether path still names the locked file: not when its folder was
  // renamed away or replaced, or the file removed.
  bool StillAt(const std::string& path) const;
  // The locked file as env::FileSystem::Identify names it (its device and
  // inode), for the same check through an Env.
  env::FileIdentity identity() const {
    env::FileIdentity identity;
    identity.exists = true;
    identity.device = device_;
    identity.inode = inode_;
    return identity;
  }

  FileLock(FileLock&&) = default;
  FileLock& operator=(FileLock&&) = default;

 private:
  FileLock(base::UniqueFd fd, dev_t device, ino_t inode) : fd_(std::move(fd)), device_(device), inode_(inode) {}
  base::UniqueFd fd_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace os
