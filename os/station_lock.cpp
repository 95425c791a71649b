#include "os/station_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace os {

bool StationLock::Take(const std::string& lock_path, std::string* error) {
  // A process-owned (POSIX) record lock: not inherited by the velmo
  // processes, released when velmod ends, and its holder can be named.
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    *error = lock_path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_SETLK, &lock) == 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
      // The process number in the file is for people; the lock is what counts.
    }
    return true;
  }
  const int lock_errno = errno;
  struct flock holder {};
  holder.l_type = F_WRLCK;
  holder.l_whence = SEEK_SET;
  if ((lock_errno == EACCES || lock_errno == EAGAIN) && ::fcntl(fd_, F_GETLK, &holder) == 0 &&
      holder.l_type != F_UNLCK) {
    *error = "the station folder is in use by velmod process " + std::to_string(holder.l_pid) + " (it holds " +
             lock_path + "); one velmod per station folder";
  } else {
    *error = lock_path + ": cannot lock: " + std::strerror(lock_errno);
  }
  ::close(fd_);
  fd_ = -1;
  return false;
}

StationLock::~StationLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace os
