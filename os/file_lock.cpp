/*
 * Locks a file without waiting, leaves the holder's process number in it, and remembers its device
 * and inode so that StillAt can later tell whether the path still leads to that file.
 */
#include "os/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/regular_file.h"

namespace os {

base::Result<std::optional<FileLock>> FileLock::Take(const std::string& path, Busy* busy) {
  auto fd = base::OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, "cannot open", 0644);
  if (!fd) return fd.error();
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd->get(), F_OFD_SETLK, &lock) != 0) {
    const int err = errno;
    if (err != EACCES && err != EAGAIN) return base::Error::FromErrno(path, "cannot lock", err);
    // One byte is kept back as a terminating zero, so strtol stops inside the buffer; an empty or
    // unreadable file gives holder 0.
    char text[32] = {};
    const ssize_t got = ::pread(fd->get(), text, sizeof text - 1, 0);
    busy->holder = got > 0 ? static_cast<pid_t>(std::strtol(text, nullptr, 10)) : 0;
    return std::optional<FileLock>();
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Emptied only once the lock is held, so a process that loses the race does not wipe the
  // holder's number.
  if (::ftruncate(fd->get(), 0) == 0 && ::pwrite(fd->get(), pid.data(), pid.size(), 0) < 0) {
    // The process number in the file is for people; the lock is what counts.
  }
  struct stat st {};
  ::fstat(fd->get(), &st);
  return std::optional<FileLock>(FileLock(std::move(*fd), st.st_dev, st.st_ino));
}

bool FileLock::StillAt(const std::string& path) const {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

}  // namespace os
