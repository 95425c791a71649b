/*
 * Opens a path without waiting, then judges the descriptor itself with fstat, so the file checked
 * is the file returned even if the name changes meanwhile.
 */
#include "stationdb/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "stationdb/file_error.h"

namespace stationdb {

std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a regular file";
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  // Without O_NONBLOCK, opening a FIFO for reading would wait here for a writer.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) {
    // Opening a FIFO for writing without waiting fails when nobody reads it.
    struct stat st {};
    if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      throw FileError(path + ": is " + FileKind(st.st_mode) + ", not a regular file");
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved because close may change errno.
    const int err = errno;
    ::close(fd);
    throw FileError::FromErrno(path, "cannot open", err);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    // Set after close, which could overwrite it.
    errno = EISDIR;  // as open(2) says it for writing
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError(path + ": is " + FileKind(st.st_mode) + ", not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The non-blocking flag served only the open; callers get ordinary blocking reads and writes.
  return fd;
}

}  // namespace stationdb
