// Reads a station list line by line in large blocks. Lines end in LF, CR LF,
// or CR alone (old Mac text, told by the first block holding CR but no LF);
// a last line without a line end is still a line, and a line end at the very
// end of the file adds none.
//
// Memory stays flat whatever the length of a line: of a line longer than a
// few blocks only what a station record can use is kept: the first
// RecordFields ";"-separated fields, each cut to keep_bytes(field) (at a UTF-8
// character boundary), and the field being read; a line longer than
// MaxLineBytes is refused. A source that is no file (a pipe) is read as it
// comes.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"

namespace ordwin {

class LineReader {
 public:
  // The size of one read; a line may span any number of blocks.
  static constexpr std::size_t BlockBytes = 1 << 20;
  // A line that holds more than this is kept only in part.
  static constexpr std::size_t CompactAboveBytes = 2 * BlockBytes;
  // The longest line read at all: station list lines hold a few hundred bytes.
  static constexpr std::uint64_t MaxLineBytes = 256ull << 20;
  // The fields of a line that a record holds; later ones are only counted.
  static constexpr std::size_t RecordFields = 13;

  // keep_bytes(k): the bytes of field k (from 1) that a long line keeps.
  // An error naming the file when the source cannot be opened.
  static base::Result<std::unique_ptr<LineReader>> Open(const std::string& path,
                                                        std::function<std::size_t(std::size_t field)> keep_bytes);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end, valid until the next call; false at
  // the end. An error (naming the file and the line) on a read error, a
  // UTF-16 source, or a line over MaxLineBytes.
  base::Result<bool> Next(std::string_view* line);
  // Whether the part of the last line that was not kept held bytes that are
  // not UTF-8 (the kept part alone cannot tell).
  bool dropped_non_utf8() const { return dropped_non_utf8_; }
  // Fields past the thirteenth of the last line that held text and were not
  // kept (the kept line holds the others).
  std::uint64_t dropped_fields() const { return dropped_fields_; }
  // The number of the last line returned, from 1.
  std::uint64_t line_number() const { return line_number_; }
  // Whether path names the file being read (the same device and inode).
  bool IsSameFileAs(const std::string& path) const;
  // The size of a regular file read, as opened; 0 for a pipe.
  std::uint64_t file_size() const { return S_ISREG(opened_.st_mode) ? static_cast<std::uint64_t>(opened_.st_size) : 0; }
  // Whether other opened the same file in the same state (device, inode,
  // size and time of change): two readers of one list read the same lines.
  bool OpenedAsSameFile(const LineReader& other) const;
  // For a regular file: an error when it changed while it was read (its
  // length or time of change, or the bytes read differ from what it held
  // when opened).
  base::Status CheckUnchanged() const;

 private:
  LineReader(const std::string& path, std::function<std::size_t(std::size_t)> keep_bytes, base::UniqueFd fd);
  base::Result<bool> Fill();
  base::Status CheckFirstBlock();
  // Cuts carry_ (a line so far) down to what the record can use.
  void Compact();

  std::string path_;
  std::function<std::size_t(std::size_t)> keep_bytes_;
  base::UniqueFd fd_;
  bool seekable_ = false;
  struct stat opened_ {};         // the source as opened
  std::uint64_t bytes_read_ = 0;
  bool first_block_ = true;
  char separator_ = '\n';
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string carry_;
  std::uint64_t carry_total_ = 0;  // the line's bytes so far, kept or not
  bool dropped_non_utf8_ = false;
  std::uint64_t dropped_fields_ = 0;
  bool at_end_ = false;
  std::uint64_t line_number_ = 0;
};

}  // namespace ordwin
