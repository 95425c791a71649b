/*
 * Implements the file operations with plain descriptors and the helpers of base and
 * station_folder. Whole-file reads are bounded, and replacements go through base::ReplacementFile,
 * where nothing takes the place of the old file before Commit. OpenAppend, OpenReplacement and
 * OpenParts return objects that own their open file and release it when destroyed. Failures come
 * back as errors that name the path, except in Identify, which has no error to give.
 */
#include "os/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/regular_file.h"
#include "base/replacement_file.h"
#include "station_folder/text_file.h"

namespace os {
namespace {

class PosixAppendFile : public env::AppendFile {
 public:
  PosixAppendFile(base::UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  // Notes the file's length first, so that a failed write can be undone. If 30 of 80 bytes reach a
  // file of 500 before the disk is full, it is cut back to 500. When lseek fails, end is -1 and
  // nothing is cut.
  base::Status Append(std::string_view bytes) override {
    const auto end = ::lseek(fd_.get(), 0, SEEK_END);
    if (auto written = base::WriteAll(fd_.get(), bytes, path_); !written) {
      // Never a part: what was written of it goes.
      if (end >= 0) (void)::ftruncate(fd_.get(), end);
      return written;
    }
    return base::Ok();
  }

 private:
  base::UniqueFd fd_;
  std::string path_;
};

// Destroyed without Commit, it leaves the file at the path as it was.
class PosixReplacementWriter : public env::ReplacementWriter {
 public:
  explicit PosixReplacementWriter(base::ReplacementFile file) : file_(std::move(file)) {}
  base::Status Append(std::string_view bytes) override { return file_.Append(bytes); }
  base::Status Commit() override { return file_.Commit(); }

 private:
  base::ReplacementFile file_;
};

class PosixPartReader : public env::PartReader {
 public:
  PosixPartReader(base::UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  // Returns what a single read gives, which may be less than max_bytes before the end of the file.
  // An empty part means the end, so max_bytes has to be above 0.
  base::Result<std::string> Next(std::size_t max_bytes) override {
    std::string part(max_bytes, '\0');
    for (;;) {
      const ssize_t n = ::read(fd_.get(), part.data(), part.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return base::Error::FromErrno(path_, "cannot read", errno);
      part.resize(static_cast<std::size_t>(n));
      return part;
    }
  }

 private:
  base::UniqueFd fd_;
  std::string path_;
};

// One number that compares directly: 2 s and 5 ns give 2000000005.
std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

base::Result<std::optional<std::string>> PosixFileSystem::Read(const std::string& path, std::size_t max_bytes) {
  struct stat st {};
  // A missing file is an empty optional, unlike an empty file, which gives an empty string. lstat
  // does not follow links, so a link to nothing counts as present and goes on to the reader, as do
  // failures other than ENOENT.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::optional<std::string>();
  // A byte more than the bound tells a file read whole from one cut short,
  // which is refused: part of a list would be read as the whole.
  auto text = station_folder::ReadSmallFile(path, max_bytes + 1);
  if (!text) return text.error();
  if (text->size() > max_bytes) {
    // A bound of 2097152 reads "2 MiB", one of 1000 reads "1000 bytes".
    const std::string most = max_bytes % (1u << 20) == 0 ? std::to_string(max_bytes >> 20) + " MiB"
                                                         : std::to_string(max_bytes) + " bytes";
    return base::Error::Invalid(path + ": larger than " + most + ", more than it can hold; it is not read");
  }
  return std::optional<std::string>(std::move(*text));
}

base::Result<std::vector<std::string>> PosixFileSystem::FirstLines(const std::string& path, std::size_t max_lines) {
  return station_folder::ReadFirstLines(path, max_lines);
}

// Opens the file and closes it again on return, without reading from it.
base::Status PosixFileSystem::CheckReadable(const std::string& path) {
  auto fd = base::OpenRegularFile(path, O_RDONLY | O_CLOEXEC);
  if (!fd) return fd.error();
  return base::Ok();
}

base::Result<std::string> PosixFileSystem::LastLine(const std::string& path) { return station_folder::LastLine(path); }

base::Result<std::size_t> PosixFileSystem::CountLines(const std::string& path) {
  return station_folder::CountLines(path);
}

base::Status PosixFileSystem::Replace(const std::string& path, std::string_view content) {
  return base::ReplaceFileContent(path, content, base::ReplacementFile::Links::Refuse);
}

// Goes through the steps of Replace up to the commit, so a folder that refuses the new file or a
// full disk shows while the file at path stays untouched.
base::Status PosixFileSystem::TryReplace(const std::string& path, std::string_view content) {
  auto replacement = base::ReplacementFile::Create(path, base::ReplacementFile::Creation::UnnamedWhereSupported,
                                                   base::ReplacementFile::Links::Refuse);
  if (!replacement) return replacement.error();
  return replacement->Append(content);  // dropped uncommitted
}

base::Result<std::unique_ptr<env::AppendFile>> PosixFileSystem::OpenAppend(const std::string& path) {
  auto opened = base::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (!opened) return opened.error();
  return std::unique_ptr<env::AppendFile>(std::make_unique<PosixAppendFile>(std::move(*opened), path));
}

// rename(2) puts the file in place of one already at `to` in a single step, and fails when the two
// are on different file systems.
base::Status PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return base::Error(from + ": cannot rename it to " + to + ": " + std::strerror(errno));
  }
  return base::Ok();
}

// Follows links, so it describes the file a link leads to. When stat fails for whatever reason,
// the identity keeps its default values. A replaced file shows by its inode, one written in place
// by its size or times.
env::FileIdentity PosixFileSystem::Identify(const std::string& path) {
  struct stat st {};
  env::FileIdentity identity;
  if (::stat(path.c_str(), &st) != 0) return identity;
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.modified_ns = Nanoseconds(st.st_mtim);
  identity.changed_ns = Nanoseconds(st.st_ctim);
  return identity;
}

base::Result<std::unique_ptr<env::ReplacementWriter>> PosixFileSystem::OpenReplacement(const std::string& path) {
  auto replacement = base::ReplacementFile::Create(path, base::ReplacementFile::Creation::UnnamedWhereSupported,
                                                   base::ReplacementFile::Links::Refuse);
  if (!replacement) return replacement.error();
  return std::unique_ptr<env::ReplacementWriter>(std::make_unique<PosixReplacementWriter>(std::move(*replacement)));
}

base::Result<std::unique_ptr<env::PartReader>> PosixFileSystem::OpenParts(const std::string& path) {
  auto opened = base::OpenRegularFileIfPresent(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (!opened) return opened.error();
  // An absent file is a success with a null reader, which the caller has to test for before
  // calling Next.
  if (!*opened) return std::unique_ptr<env::PartReader>();
  return std::unique_ptr<env::PartReader>(std::make_unique<PosixPartReader>(std::move(**opened), path));
}

}  // namespace os
