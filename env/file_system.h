// The station folder's files as velmod's runtime reaches them, behind one
// interface (as LevelDB reaches its files only through its Env), so that
// the runtime's tests can make a disk full or a file unreadable without a
// real fault. os::PosixFileSystem is the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace env {

// Which file a path names now, and whether it changed: a file replaced,
// edited, or gone and back looks different.
struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file open for appending records.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // Appends bytes whole: after an error nothing of them is in the file.
  virtual base::Status Append(std::string_view bytes) = 0;
};

// A new file written in parts that takes its target's place in one step
// once committed (base::ReplacementFile); dropped uncommitted, the target
// stays as it was. Used by one thread at a time, any thread.
class ReplacementWriter {
 public:
  virtual ~ReplacementWriter() = default;
  virtual base::Status Append(std::string_view bytes) = 0;
  virtual base::Status Commit() = 0;
};

// A file read from its start a part at a time. Used by one thread at a
// time, any thread.
class PartReader {
 public:
  virtual ~PartReader() = default;
  // The next at most max_bytes; empty at the file's end.
  virtual base::Result<std::string> Next(std::size_t max_bytes) = 0;
};

// Every error names the file and says what is wrong.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole file; nullopt when there is none; an error when it cannot be
  // read or holds more than max_bytes.
  virtual base::Result<std::optional<std::string>> Read(const std::string& path, std::size_t max_bytes) = 0;
  // The file's first max_lines lines (fewer when it has fewer), without a
  // UTF-8 byte order mark; lines behind them are never read.
  virtual base::Result<std::vector<std::string>> FirstLines(const std::string& path, std::size_t max_lines) = 0;
  // Whether the file can be opened for reading now; nothing of it is read.
  virtual base::Status CheckReadable(const std::string& path) = 0;
  // The file's last line, read from its end; its number of lines.
  virtual base::Result<std::string> LastLine(const std::string& path) = 0;
  virtual base::Result<std::size_t> CountLines(const std::string& path) = 0;
  // Replaces the file's content in one step: a reader, or a crash, finds
  // the old content or the new, never a part. A link is not followed.
  virtual base::Status Replace(const std::string& path, std::string_view content) = 0;
  // Whether Replace would succeed now: the content is written aside as
  // Replace writes it, and dropped; the file stays as it is.
  virtual base::Status TryReplace(const std::string& path, std::string_view content) = 0;
  // Opens a regular file (not a link) that exists for appending.
  virtual base::Result<std::unique_ptr<AppendFile>> OpenAppend(const std::string& path) = 0;
  virtual base::Status Rename(const std::string& from, const std::string& to) = 0;
  virtual FileIdentity Identify(const std::string& path) = 0;
  // A replacement of the file at path (not a link), written in parts.
  virtual base::Result<std::unique_ptr<ReplacementWriter>> OpenReplacement(const std::string& path) = 0;
  // The regular file at path, to be read in parts; nullptr when there is none.
  virtual base::Result<std::unique_ptr<PartReader>> OpenParts(const std::string& path) = 0;
};

}  // namespace env
