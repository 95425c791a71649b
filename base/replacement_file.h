// A new file that takes the place of target only when Commit succeeds: the
// one way the programs replace a file (ordwin's station file, velmod's
// request file), so a reader always sees the whole old file or the whole new
// one, and a failure leaves the old file exactly as it was.
//
// It is created unnamed in the target's folder (O_TMPFILE) where the file
// system allows, so a run killed halfway leaves nothing behind; elsewhere
// under a hidden temporary name that is removed on failure. Commit gives it
// a name, closes it and renames it over the target in one step. The new file
// keeps the permission bits of the file it replaces.
//
// Commit does not wait for the disk (no fdatasync): every write and the close
// are checked before the rename, so an error the system reports keeps the old
// file; on ext4 with its default options a rename over an existing file is
// ordered after that file's data, so a power cut also leaves the old file or
// the whole new one. Waiting would cost as long as the disk takes to take the
// whole file, on an SD card many seconds for a large station file.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"

namespace base {

class ReplacementFile {
 public:
  enum class Creation {
    UnnamedWhereSupported,  // O_TMPFILE, falling back to a hidden name
    HiddenName,             // always the hidden name (tests use it to reach the fallback)
  };

  enum class Links {
    ReplaceTarget,  // a symbolic link's target is replaced, the link stays (ordwin's output)
    Refuse,         // a symbolic link is refused: a program's own files stay in their folder
  };

  // The new file for target. An error when the target is no place for a
  // regular file (see above) or its folder cannot be written.
  static Result<ReplacementFile> Create(const std::string& target,
                                        Creation creation = Creation::UnnamedWhereSupported,
                                        Links links = Links::ReplaceTarget);
  ~ReplacementFile();  // discards the new file unless committed
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The new file, open for writing, and the name of the file it replaces.
  int fd() const { return fd_.get(); }
  const std::string& target() const { return target_; }
  // Writes all of bytes at the current end of the new file.
  Status Append(std::string_view bytes);
  // Names, closes and renames the new file over the target. On an error the
  // target is unchanged.
  Status Commit();

 private:
  ReplacementFile(std::string target, std::string folder, std::string temp_name, UniqueFd fd);
  std::string target_;
  std::string folder_;
  std::string temp_name_;  // empty while the file has no name
  UniqueFd fd_;
  bool committed_ = false;
};

// Replaces the file at path with content through a ReplacementFile.
Status ReplaceFileContent(const std::string& path, std::string_view content,
                          ReplacementFile::Links links = ReplacementFile::Links::ReplaceTarget);

}  // namespace base
