/*
 * Writes a new file beside the old one and renames it into place. Create resolves the target,
 * opens the new file in the same folder, unnamed or under a hidden name, and copies the old
 * permission bits; Append adds content; Commit names the file if needed, closes it and renames it.
 * temp_name_ carries the state between them: empty means there is no name to remove, and anything
 * else is unlinked by the destructor unless Commit succeeded. ReplaceFileContent runs the whole
 * sequence.
 */
#include "base/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "base/regular_file.h"

namespace base {
namespace {

// The new file is made in this folder too, since rename cannot cross file systems: "a.dat" gives
// "." and "/a.dat" gives "/".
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
Result<std::string> ResolveTarget(const std::string& target, bool follow_links) {
  if (target.empty()) return Error("the output file name is empty");
  std::string path = target;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT && path != target) {
        return Error(target + ": is a symbolic link to " + path + ", which does not exist");
      }
      return path;  // a new file; creating it tells what else is wrong
    }
    if (S_ISREG(st.st_mode)) return path;
    if (S_ISDIR(st.st_mode)) return Error(target + ": is a directory");
    if (!S_ISLNK(st.st_mode) || !follow_links) {
      return Error(target + ": is " + FileKind(st.st_mode) + ", not a regular file");
    }
    // Forty links are followed and the next is refused, which ends a loop of links pointing at
    // each other.
    if (links == 40) return Error::FromErrno(target, "cannot follow", ELOOP);
    // Some file systems, such as /proc, report a link's size as 0. readlink adds no terminator, so
    // n alone gives the length.
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return Error::FromErrno(target, "cannot follow", errno);
    std::string next(buffer.data(), static_cast<std::size_t>(n));
    // A relative link counts from its own folder: /etc/a pointing to b/c gives /etc/b/c.
    path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
  }
}

// Keeps the permission bits of the file being replaced.
void TakeOverMode(int fd, const std::string& target) {
  struct stat old {};
  // Without an old file the mode from creation stands; fchmod ignores the umask, so an old 0664
  // stays 0664.
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
}

}  // namespace

ReplacementFile::ReplacementFile(std::string target, std::string folder, std::string temp_name, UniqueFd fd)
    : target_(std::move(target)), folder_(std::move(folder)), temp_name_(std::move(temp_name)), fd_(std::move(fd)) {}

// The moved-from object must be left with an empty temp_name_, or its destructor would unlink the
// file the new object still needs; a plain move leaves the string unspecified, hence the exchange.
ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      temp_name_(std::exchange(other.temp_name_, std::string())),
      fd_(std::move(other.fd_)),
      committed_(other.committed_) {}

Result<ReplacementFile> ReplacementFile::Create(const std::string& requested, Creation creation, Links links) {
  auto target = ResolveTarget(requested, links == Links::ReplaceTarget);
  if (!target) return target.error();
  const std::string folder = FolderOf(*target);
  UniqueFd fd;
  std::string temp_name;
  if (creation == Creation::UnnamedWhereSupported) {
    fd.reset(CreateUnnamed(folder));
  } else {
    // Makes HiddenName take the same branch as a file system without O_TMPFILE.
    errno = EOPNOTSUPP;
  }
  // A kernel that does not know O_TMPFILE reports EISDIR, having seen a folder opened for writing.
  // Other errors, such as EACCES, would stop the fallback as well and are reported at once.
  if (!fd.valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files here: a hidden temporary name, removed on failure.
    std::vector<char> name;
    const std::string pattern = folder + "/." + BaseName(*target) + ".new-XXXXXX";
    name.assign(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.valid()) temp_name = name.data();
  }
  if (!fd.valid()) return Error::FromErrno(folder, "cannot create the new " + BaseName(*target) + " there", errno);
  TakeOverMode(fd.get(), *target);
  return ReplacementFile(std::move(*target), folder, std::move(temp_name), std::move(fd));
}

ReplacementFile::~ReplacementFile() {
  // An unnamed file needs no unlink: it vanishes with its last descriptor.
  if (!committed_ && !temp_name_.empty()) ::unlink(temp_name_.c_str());
}

Status ReplacementFile::Append(std::string_view bytes) { return WriteAll(fd_.get(), bytes, target_); }

Status ReplacementFile::Commit() {
  if (temp_name_.empty()) {
    // Give the unnamed file a name first; rename then replaces atomically.
    const std::string fd_path = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; temp_name_.empty(); ++attempt) {
      const std::string name = TempName(folder_, BaseName(target_));
      // linkat cannot replace an existing file, so the name is a temporary one. A taken name
      // brings another try, 102 at most.
      if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp_name_ = name;
      } else if (errno != EEXIST || attempt > 100) {
        return Error::FromErrno(folder_, "cannot name the new " + BaseName(target_), errno);
      }
    }
  }
  if (auto closed = CloseChecked(fd_, target_); !closed) return closed;
  if (::rename(temp_name_.c_str(), target_.c_str()) != 0) return Error::FromErrno(target_, "cannot replace", errno);
  committed_ = true;
  return Ok();
}

Status ReplaceFileContent(const std::string& path, std::string_view content, ReplacementFile::Links links) {
  auto file = ReplacementFile::Create(path, ReplacementFile::Creation::UnnamedWhereSupported, links);
  if (!file) return file.error();
  if (auto appended = file->Append(content); !appended) return appended;
  return file->Commit();
}

}  // namespace base
