/*
 * Reads the station folder's text files through InputFile, which wraps a descriptor that may be
 * absent when a missing file is allowed. The readers work through fixed-size buffers and loop
 * until the end of the file or their own limit, and a failed read is returned as an error, not as
 * a short result. ReadFirstLines refuses an overlong line, while ReadSmallFile and LastLine cut to
 * their limits. ShownPath reads no content; it works out which name to show for a path.
 */
#include "station_folder/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/cp1252.h"
#include "base/regular_file.h"
#include "base/retry.h"

namespace station_folder {
namespace {

using base::Error;
using base::Result;

// An open input file, or none when it is missing and that is allowed.
class InputFile {
 public:
  static Result<InputFile> Open(const std::string& path, bool missing_ok, int flags = O_RDONLY) {
    if (missing_ok) {
      auto fd = base::OpenRegularFileIfPresent(path, flags);
      if (!fd) return fd.error();
      return InputFile(path, std::move(*fd));
    }
    auto fd = base::OpenRegularFile(path, O_RDONLY);
    if (!fd) return fd.error();
    return InputFile(path, std::optional<base::UniqueFd>(std::move(*fd)));
  }

  // Must be true before SeekFromEnd or Read is called, as both use the descriptor without checking
  // that there is one.
  bool exists() const { return fd_.has_value(); }

  // Moves to `back` bytes before the end (or the start of a shorter file).
  base::Status SeekFromEnd(off_t back) {
    const off_t end = ::lseek(fd(), 0, SEEK_END);
    // With back at 4096, a file of 10000 bytes is read from offset 5904 and one of 300 bytes from
    // 0; a negative offset would make lseek fail.
    if (end < 0 || ::lseek(fd(), end > back ? end - back : 0, SEEK_SET) < 0) {
      return Error::FromErrno(path_, "cannot read", errno);
    }
    return base::Ok();
  }

  // Fills the buffer; the number of bytes read, 0 at the end.
  Result<std::size_t> Read(char* buffer, std::size_t size) {
    // One read may return fewer bytes than asked for without being at the end, so callers loop
    // until they get 0.
    const ssize_t got = base::RetryOnInterrupt([&] { return ::read(fd(), buffer, size); });
    if (got < 0) return Error::FromErrno(path_, "cannot read", errno);
    return static_cast<std::size_t>(got);
  }

 private:
  InputFile(std::string path, std::optional<base::UniqueFd> fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  int fd() const { return fd_->get(); }
  std::string path_;
  std::optional<base::UniqueFd> fd_;
};

// Takes off one CR at most; any before it stay part of the line.
void DropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

Result<std::vector<std::string>> ReadFirstLines(const std::string& path, std::size_t max_lines) {
  auto file = InputFile::Open(path, false);
  if (!file) return file.error();
  std::vector<std::string> lines;
  std::string current;
  // True once the current line has a byte, so a last line without a line end is still delivered,
  // while a file ending in a line end yields no extra empty line.
  bool in_line = false;
  const auto too_long = [&] {
    return Error(path + ": line " + std::to_string(lines.size() + 1) + " is longer than " +
                 std::to_string(MaxTextLineBytes) + " bytes");
  };
  // Ends the line read so far; false when it is too long.
  const auto finish_line = [&] {
    DropCarriageReturn(current);
    // Measured after the CR is gone, so 4096 bytes of text followed by CR LF still pass.
    if (current.size() > MaxTextLineBytes) return false;
    lines.push_back(std::move(current));
    // A moved-from string has an unspecified value, so it is cleared before the next line is
    // collected.
    current.clear();
    in_line = false;
    return true;
  };
  std::array<char, 8192> buffer;
  while (lines.size() < max_lines) {
    const auto got = file->Read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) break;
    // The line limit is tested here too, because one buffer can hold more lines than were asked
    // for.
    for (std::size_t i = 0; i < *got && lines.size() < max_lines; ++i) {
      if (buffer[i] == '\n') {
        if (!finish_line()) return too_long();
        continue;
      }
      // One byte of slack for the CR of a CR LF line end; past it the line
      // is too long whatever follows, so memory stays bounded.
      if (current.size() > MaxTextLineBytes) return too_long();
      current += buffer[i];
      in_line = true;
    }
  }
  if (in_line && lines.size() < max_lines && !finish_line()) return too_long();
  // Windows editors begin UTF-8 text with a byte order mark; it is no part
  // of the first line.
  if (!lines.empty() && lines.front().starts_with(base::Utf8ByteOrderMark)) {
    // Removed only after the line was measured, so the mark counts towards the first line's
    // length; a file holding nothing else gives one empty line.
    lines.front().erase(0, base::Utf8ByteOrderMark.size());
  }
  return lines;
}

Result<std::string> ReadSmallFile(const std::string& path, std::size_t max_bytes) {
  auto file = InputFile::Open(path, true, O_RDONLY | O_NOFOLLOW);
  if (!file) return file.error();
  std::string text;
  if (!file->exists()) return text;
  std::array<char, 8192> buffer;
  while (text.size() < max_bytes) {
    const auto got = file->Read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) break;
    // Clips the last piece: with a limit of 256, a first read of 8192 bytes adds 256 and ends the
    // loop. The rest is dropped without an error.
    text.append(buffer.data(), std::min(*got, max_bytes - text.size()));
  }
  return text;
}

Result<std::string> LastLine(const std::string& path) {
  auto file = InputFile::Open(path, true);
  if (!file) return file.error();
  if (!file->exists()) return std::string();
  if (auto seek = file->SeekFromEnd(static_cast<off_t>(MaxTextLineBytes)); !seek) return seek.error();
  std::string tail;
  std::array<char, MaxTextLineBytes> buffer;
  while (tail.size() < MaxTextLineBytes) {
    const auto got = file->Read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) break;
    tail.append(buffer.data(), *got);
  }
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  // Line ends at the tail were stripped above, otherwise this search would find the last line's
  // own end: "a\r\nb\r\n" becomes "a\r\nb" and gives "b". With no line end left, the whole tail is
  // the answer, which for a very long line is just its final part.
  const auto newline = tail.rfind('\n');
  return newline == std::string::npos ? tail : tail.substr(newline + 1);
}

Result<std::size_t> CountLines(const std::string& path) {
  auto file = InputFile::Open(path, true);
  if (!file) return file.error();
  if (!file->exists()) return std::size_t{0};
  std::size_t count = 0;
  // Starts as a line end so that an empty file counts 0 lines.
  char last = '\n';
  std::array<char, 65536> buffer;
  for (;;) {
    const auto got = file->Read(buffer.data(), buffer.size());
    if (!got) return got.error();
    if (*got == 0) break;
    const char* end = buffer.data() + *got;
    // Each search resumes one byte past the line end found; at the end of the buffer the length is
    // 0 and memchr returns null.
    for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) ++count;
    last = buffer[*got - 1];
  }
  // "a\nb" has one line end but two lines.
  if (last != '\n') ++count;
  return count;
}

std::string ShownPath(const std::string& path) {
  std::error_code error;
  // A path that cannot be examined is returned unchanged, since the result serves to name the file
  // and the later open reports the real reason.
  if (!std::filesystem::is_symlink(path, error)) return path;
  const auto target = std::filesystem::read_symlink(path, error);
  if (error || target.empty()) return path;
  // A relative target counts from the link's own folder: a link at rcommand/a to ../etc/b is shown
  // as etc/b. One link is followed, not a chain.
  return target.is_absolute() ? target.string()
                              : (std::filesystem::path(path).parent_path() / target).lexically_normal().string();
}

}  // namespace station_folder
