/*
 * Writes new content to a temporary file in the target's folder and renames it over the target at
 * the end, so readers see the old content or the new, never a half. The constructor resolves links
 * and creates the file, unnamed where that works; Append adds bytes, and Commit closes and
 * renames. temp_name_ and committed_ tell the destructor whether a name is left to remove. The
 * temporary file must share the target's folder because rename does not cross file systems.
 */
#include "stationdb/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

#include "stationdb/regular_file.h"

namespace stationdb {
namespace {

// The folder part in a form open takes: "x.dat" gives ".", "/x.dat" gives "/", "a/x.dat" gives
// "a".
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Such a file has no name, so the kernel discards it when it is closed without being linked.
int CreateUnnamed(const std::string& folder) {
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

std::string TempName(const std::string& folder, const std::string& base) {
  std::random_device random;
  return folder + "/." + base + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000);
}

// The regular file that target names, following symbolic links: the file a
// link points to is replaced, and the link stays. Anything that is no place
// for a regular file is refused before anything is written.
std::string ResolveTarget(const std::string& target) {
  if (target.empty()) throw FileError("the output file name is empty");
  std::string path = target;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      // A missing path other than the target itself was reached through a link, so the link
      // dangles.
      if (errno == ENOENT && path != target) {
        throw FileError(target + ": is a symbolic link to " + path + ", which does not exist");
      }
      return path;  // a new file; creating it tells what else is wrong
    }
    if (S_ISREG(st.st_mode)) return path;
    if (S_ISDIR(st.st_mode)) throw FileError(target + ": is a directory");
    if (!S_ISLNK(st.st_mode)) throw FileError(target + ": is " + FileKind(st.st_mode) + ", not a regular file");
    if (links == 40) throw FileError::FromErrno(target, "cannot follow", ELOOP);
    // st_size of a link is the length of its text, but some file systems report 0; readlink adds
    // no NUL, so n alone gives the length.
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) throw FileError::FromErrno(target, "cannot follow", errno);
    std::string next(buffer.data(), static_cast<std::size_t>(n));
    // A relative link counts from the folder it lies in: d/x pointing to ../e/y becomes d/../e/y.
    path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
  }
}

// Keeps the permission bits of the file being replaced.
void TakeOverMode(int fd, const std::string& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target, Creation creation)
    : target_(ResolveTarget(target)), folder_(FolderOf(target_)), file_(target_, -1) {
  int fd = -1;
  if (creation == Creation::UnnamedWhereSupported) {
    fd = CreateUnnamed(folder_);
  } else {
    // Takes the same branch as a file system without unnamed files.
    errno = EOPNOTSUPP;
  }
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files here: a hidden temporary name, removed on failure.
    std::vector<char> name;
    const std::string pattern = folder_ + "/." + BaseName(target_) + ".new-XXXXXX";
    name.assign(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) temp_name_ = name.data();
  }
  if (fd < 0) throw FileError::FromErrno(folder_, "cannot create the new " + BaseName(target_) + " there", errno);
  TakeOverMode(fd, target_);
  file_ = StationFile(target_, fd);
}

ReplacementFile::~ReplacementFile() {
  // Also covers an unnamed file that Commit named but could not rename.
  if (!committed_ && !temp_name_.empty()) ::unlink(temp_name_.c_str());
}

void ReplacementFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(file_.fd(), bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw FileError::FromErrno(target_, "cannot write", errno);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void ReplacementFile::Restart() {
  if (::ftruncate(file_.fd(), 0) != 0) throw FileError::FromErrno(target_, "cannot write", errno);
}

void ReplacementFile::Commit() {
  if (temp_name_.empty()) {
    // Give the unnamed file a name first; rename then replaces atomically.
    const std::string fd_path = "/proc/self/fd/" + std::to_string(file_.fd());
    for (int attempt = 0; temp_name_.empty(); ++attempt) {
      const std::string name = TempName(folder_, BaseName(target_));
      // The /proc entry is itself a link, so it must be followed to reach the open file; linkat
      // refuses an existing name, which makes a fresh one worth trying.
      if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_name_ = name;
      } else if (errno != EEXIST || attempt > 100) {
        throw FileError::FromErrno(folder_, "cannot name the new " + BaseName(target_), errno);
      }
    }
  }
  // Closing first lets a late write error throw while the old file is still in place.
  CloseStationFile(file_);
  if (::rename(temp_name_.c_str(), target_.c_str()) != 0) {
    throw FileError::FromErrno(target_, "cannot replace", errno);
  }
  committed_ = true;
}

void ReplaceFileContent(const std::string& path, std::string_view content) {
  ReplacementFile file(path);
  file.Append(content);
  file.Commit();
}

}  // namespace stationdb
