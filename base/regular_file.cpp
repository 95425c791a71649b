/*
 * Opens regular files without waiting for a FIFO's other end, and reports errors from writing and
 * closing. Both public open functions go through OpenWithoutWaiting, which has three outcomes: an
 * Error whose message is ready, an invalid descriptor with the reason in open_errno, or an open
 * regular file. The callers turn the second into their own message, or into nullopt for a missing
 * file.
 */
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/retry.h"

namespace base {
namespace {

// open(2) without waiting; -1 with errno set, or an error naming what the file is.
Result<UniqueFd> OpenWithoutWaiting(const std::string& path, int flags, mode_t mode, int* open_errno) {
  *open_errno = 0;
  // O_NONBLOCK keeps a FIFO without a writer from holding up open; O_NOCTTY keeps a terminal from
  // becoming the controlling one before the type check refuses it.
  UniqueFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode); }));
  if (!fd.valid()) {
    *open_errno = errno;
    // Opening a FIFO for writing without waiting fails when nobody reads it;
    // O_NOFOLLOW refuses a symbolic link with ELOOP. Say what stands there.
    struct stat st {};
    if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return Error(path + ": is " + FileKind(st.st_mode) + ", not a regular file");
    }
    if (errno == ELOOP && (flags & O_NOFOLLOW) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return Error(path + ": is a symbolic link, not a regular file");
    }
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error::FromErrno(path, "cannot open", errno);
  // Opening a directory for reading succeeds, so EISDIR is set by hand to give reading and writing
  // the same message.
  if (S_ISDIR(st.st_mode)) {
    *open_errno = EISDIR;  // as open(2) says it for writing
    return UniqueFd();
  }
  if (!S_ISREG(st.st_mode)) return Error(path + ": is " + FileKind(st.st_mode) + ", not a regular file");
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a regular file";
}

Result<UniqueFd> OpenRegularFile(const std::string& path, int flags, const std::string& action, mode_t mode) {
  int open_errno = 0;
  auto fd = OpenWithoutWaiting(path, flags, mode, &open_errno);
  if (fd && !fd->valid()) return Error::FromErrno(path, open_errno == EISDIR ? "cannot open" : action, open_errno);
  return fd;
}

Result<std::optional<UniqueFd>> OpenRegularFileIfPresent(const std::string& path, int flags,
                                                         const std::string& action) {
  int open_errno = 0;
  // Mode 0 means flags must not hold O_CREAT: a file created here would have no permission bits.
  auto fd = OpenWithoutWaiting(path, flags, 0, &open_errno);
  if (!fd) return fd.error();
  if (fd->valid()) return std::optional<UniqueFd>(std::move(*fd));
  if (open_errno == ENOENT) return std::optional<UniqueFd>();
  return Error::FromErrno(path, open_errno == EISDIR ? "cannot open" : action, open_errno);
}

Status WriteAll(int fd, std::string_view bytes, const std::string& what, const std::string& action) {
  while (!bytes.empty()) {
    const ssize_t put = RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (put < 0) return Error::FromErrno(what, action, errno);
    // A short write of 3 out of 10 bytes leaves the last 7 for the next round.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return Ok();
}

Status CloseChecked(UniqueFd& fd, const std::string& what, const std::string& action) {
  if (!fd.valid()) return Ok();
  // Ownership is given up before the result is known, so a failed close is not repeated on a
  // number that may already be reused.
  if (::close(fd.release()) != 0 && errno != EINTR) return Error::FromErrno(what, action, errno);
  return Ok();
}

}  // namespace base
