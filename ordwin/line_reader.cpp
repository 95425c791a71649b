/*
 * Reads a text file in blocks and hands out its lines one at a time as views. A line that lies
 * within one block is viewed in place; one that crosses blocks is gathered in carry_, which is cut
 * down field by field once it grows too large. Next drives this, calling Fill for each new block,
 * and a view it gives must not be used after the next call. The file's state is recorded on
 * opening, so that two readers can be compared and CheckUnchanged, called after the end is
 * reached, can tell whether the file changed meanwhile.
 */
#include "ordwin/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/cp1252.h"
#include "base/retry.h"

namespace ordwin {
namespace {

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The top two bits of such a byte are 10: in "é" (C3 A9) the A9 masks to 0x80, the leading C3 to
// 0xC0.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The largest cut at or below `at` that does not split a UTF-8 character.
std::size_t CharacterBoundary(std::string_view text, std::size_t at) {
  std::size_t cut = std::min(at, text.size());
  // In "Québec" a cut at 3 falls on A9 and moves back to 2, before the whole "é". Three steps are
  // enough for a UTF-8 character, and they keep other bytes from pulling the cut far back.
  for (int back = 0; back < 3 && cut > 0 && cut < text.size() && IsContinuationByte(text[cut]); ++back) --cut;
  return cut;
}

bool IsUtf8(std::string_view text) {
  std::string ignored;
  return base::AppendUtf8AsCp1252(text, ignored);
}

}  // namespace

base::Result<std::unique_ptr<LineReader>> LineReader::Open(const std::string& path,
                                                          std::function<std::size_t(std::size_t)> keep_bytes) {
  base::UniqueFd fd(base::RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd.valid()) return base::Error::FromErrno(path, "cannot open", errno);
  return std::unique_ptr<LineReader>(new LineReader(path, std::move(keep_bytes), std::move(fd)));
}

LineReader::LineReader(const std::string& path, std::function<std::size_t(std::size_t)> keep_bytes,
                       base::UniqueFd fd)
    : path_(path), keep_bytes_(std::move(keep_bytes)), fd_(std::move(fd)), block_(BlockBytes) {
  // Only a regular file has a size to hold the bytes read against; anything else is read without
  // that check at the end.
  seekable_ = ::fstat(fd_.get(), &opened_) == 0 && S_ISREG(opened_.st_mode);
  if (seekable_) ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

base::Result<bool> LineReader::Fill() {
  const ssize_t got = base::RetryOnInterrupt([&] { return ::read(fd_.get(), block_.data(), block_.size()); });
  if (got < 0) return base::Error::FromErrno(path_, "cannot read", errno);
  bytes_read_ += static_cast<std::uint64_t>(got);
  // The block has been overwritten, so views into its former content are dead from here on.
  pos_ = 0;
  end_ = static_cast<std::size_t>(got);
  // Remembered so that a further Next reports the end without reading again.
  at_end_ = got == 0;
  if (first_block_ && got > 0) {
    if (auto checked = CheckFirstBlock(); !checked) return checked.error();
  }
  return got > 0;
}

base::Status LineReader::CheckFirstBlock() {
  first_block_ = false;
  const std::string_view head(block_.data(), end_);
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    return base::Error(path_ + ": is UTF-16 text (it begins with a UTF-16 byte order mark); save the list "
                               "as UTF-8 or windows-1252");
  }
  // With "\r" and no "\n" in the first block, "\r" alone ends the lines, and this holds for the
  // rest of the file.
  if (head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos) separator_ = '\r';
  return base::Ok();
}

void LineReader::Compact() {
  // Field by field: keep each field's first keep_bytes, dropping the rest;
  // what is dropped is checked for UTF-8 so the encoding is told as before.
  std::string kept;
  std::size_t field = 1;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = carry_.find(';', start);
    const bool last = semicolon == std::string::npos;
    // The field still being read may end in part of a character: its last
    // three bytes stay until the rest comes.
    std::size_t end = last ? carry_.size() : semicolon;
    // An unfinished UTF-8 character is at most three bytes long. Were its first bytes dropped and
    // checked now, good UTF-8 would be taken for something else.
    const std::size_t droppable_end = last ? (end >= start + 3 ? CharacterBoundary(carry_, end - 3) : start) : end;
    const std::string_view text(carry_.data() + start, droppable_end - start);
    // A whole field past the record's fields is only counted.
    const bool counted_only = !last && field > RecordFields;
    const std::size_t cut = counted_only ? start : start + CharacterBoundary(text, keep_bytes_(field));
    if (cut < droppable_end && !IsUtf8(std::string_view(carry_.data() + cut, droppable_end - cut))) {
      dropped_non_utf8_ = true;
    }
    if (counted_only) {
      // field is not advanced and no ";" is kept, so every further whole field is handled the same
      // way; empty ones are not counted.
      if (end > start) ++dropped_fields_;
      start = semicolon + 1;
      continue;
    }
    kept.append(carry_, start, cut - start);
    if (last) {
      kept.append(carry_, droppable_end, end - droppable_end);
      break;
    }
    kept += ';';
    start = semicolon + 1;
    ++field;
  }
  carry_ = std::move(kept);
}

base::Result<bool> LineReader::Next(std::string_view* line) {
  carry_.clear();
  // Counts the line's bytes as read, while carry_ shrinks in Compact; the length limit and the
  // test for a line already begun rely on it.
  carry_total_ = 0;
  dropped_non_utf8_ = false;
  dropped_fields_ = 0;
  for (;;) {
    bool at_end = pos_ == end_ && at_end_;
    if (pos_ == end_ && !at_end_) {
      const auto filled = Fill();
      if (!filled) return filled.error();
      at_end = !*filled;
    }
    if (at_end) {
      // A file that ends in a separator gives no extra empty line; text after the last separator
      // is given as a line.
      if (carry_total_ == 0) return false;
      ++line_number_;
      *line = WithoutCarriageReturn(carry_);
      return true;
    }
    const char* start = block_.data() + pos_;
    const void* newline = std::memchr(start, separator_, end_ - pos_);
    const std::size_t length =
        newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : end_ - pos_;
    // line_number_ counts finished lines, so the one being read is the next.
    if (carry_total_ + length > MaxLineBytes) {
      return base::Error(path_ + ": line " + std::to_string(line_number_ + 1) + " is longer than " +
                         std::to_string(MaxLineBytes) + " bytes; a station list line holds a few hundred");
    }
    if (!newline) {
      carry_.append(start, length);
      carry_total_ += length;
      pos_ = end_;
      if (carry_.size() > CompactAboveBytes) Compact();
      continue;
    }
    pos_ += length + 1;
    ++line_number_;
    // Nothing was carried over, so the line is viewed in the block without a copy.
    if (carry_total_ == 0) {
      *line = WithoutCarriageReturn(std::string_view(start, length));
    } else {
      carry_.append(start, length);
      // Compact keeps the last bytes of the last field, so a "\r" there survives to be removed
      // below.
      if (carry_.size() > CompactAboveBytes) Compact();
      *line = WithoutCarriageReturn(carry_);
    }
    return true;
  }
}

bool LineReader::IsSameFileAs(const std::string& path) const {
  struct stat st {};
  // stat follows symbolic links, so another name for the same file matches too.
  return opened_.st_ino != 0 && ::stat(path.c_str(), &st) == 0 && st.st_dev == opened_.st_dev &&
         st.st_ino == opened_.st_ino;
}

// Compares both files as they were when opened, size and modification time included, so the same
// file rewritten between the two openings does not match.
bool LineReader::OpenedAsSameFile(const LineReader& other) const {
  const struct stat& a = opened_;
  const struct stat& b = other.opened_;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

base::Status LineReader::CheckUnchanged() const {
  if (!seekable_) return base::Ok();
  struct stat now {};
  // Asks the open descriptor, not the path: another file moved to that name is no change to this
  // one.
  if (::fstat(fd_.get(), &now) != 0) return base::Error::FromErrno(path_, "cannot read", errno);
  const bool same_time = now.st_mtim.tv_sec == opened_.st_mtim.tv_sec && now.st_mtim.tv_nsec == opened_.st_mtim.tv_nsec;
  const auto size = static_cast<std::uint64_t>(opened_.st_size);
  // bytes_read_ equals the size only after reading to the end, so an earlier call reports a
  // change. A file of 1000 bytes that grows to 1200 fails on size; one rewritten at equal length
  // is told by its time.
  if (same_time && now.st_size == opened_.st_size && bytes_read_ == size) return base::Ok();
  return base::Error(path_ + ": changed while it was read (" + std::to_string(size) + " bytes when opened, " +
                     std::to_string(now.st_size) + " now, " + std::to_string(bytes_read_) +
                     " read); read it again once it is written");
}

}  // namespace ordwin
