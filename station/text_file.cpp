/*
 * Reads text files in four ways: the first lines, a size-limited beginning, the last line and a
 * count of lines. Each function opens its own InputFile, which closes the descriptor on every way
 * out and turns failed system calls into FileError. ReadFirstLines requires the file to exist,
 * while the other three treat a missing file as an empty one.
 */
#include "station/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "stationdb/cp1252.h"
#include "stationdb/file_error.h"
#include "stationdb/regular_file.h"

namespace station {
namespace {

using stationdb::FileError;

// Sole owner of its descriptor. Copying is deleted because a copy would close the same descriptor
// a second time.
class InputFile {
 public:
  // With missing_ok a missing file is no error but leaves fd_ negative, so the caller must ask
  // exists() before seeking or reading. Other open failures throw either way.
  InputFile(const std::string& path, bool missing_ok) : path_(path) {
    fd_ = stationdb::OpenRegularFile(path, O_RDONLY);
    if (fd_ < 0 && !(missing_ok && errno == ENOENT)) throw FileError::FromErrno(path, "cannot open", errno);
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool exists() const { return fd_ >= 0; }

  // Moves to `back` bytes before the end (or the start of a shorter file).
  void SeekFromEnd(off_t back) {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0 || ::lseek(fd_, end > back ? end - back : 0, SEEK_SET) < 0) {
      throw FileError::FromErrno(path_, "cannot read", errno);
    }
  }

  // Fills the buffer; returns the number of bytes read, 0 at the end.
  std::size_t Read(char* buffer, std::size_t size) {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      // A read interrupted by a signal is tried again.
      if (errno != EINTR) throw FileError::FromErrno(path_, "cannot read", errno);
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
};

void DropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

std::vector<std::string> ReadFirstLines(const std::string& path, std::size_t max_lines) {
  InputFile file(path, false);
  std::vector<std::string> lines;
  std::string current;
  bool in_line = false;
  const auto too_long = [&] {
    return FileError(path + ": line " + std::to_string(lines.size() + 1) + " is longer than " +
                     std::to_string(MaxTextLineBytes) + " bytes");
  };
  const auto finish_line = [&] {
    DropCarriageReturn(current);
    // The byte of slack may have been something other than a CR, so the length is tested again
    // once a CR is gone.
    if (current.size() > MaxTextLineBytes) throw too_long();
    lines.push_back(std::move(current));
    // A moved-from string has unspecified contents, so it is cleared before the next line is
    // gathered.
    current.clear();
    in_line = false;
  };
  std::array<char, 8192> buffer;
  while (lines.size() < max_lines) {
    const std::size_t got = file.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    for (std::size_t i = 0; i < got && lines.size() < max_lines; ++i) {
      if (buffer[i] == '\n') {
        finish_line();
        continue;
      }
      // One byte of slack for the CR of a CR LF line end; past it the line
      // is too long whatever follows, so memory stays bounded.
      if (current.size() > MaxTextLineBytes) throw too_long();
      current += buffer[i];
      in_line = true;
    }
  }
  // Picks up a last line without a line end: "a\nb" gives two lines, while "a\n" gives one because
  // in_line is false again.
  if (in_line && lines.size() < max_lines) finish_line();
  // Windows editors begin UTF-8 text with a byte order mark; it is no part
  // of the first line.
  if (!lines.empty() && lines.front().starts_with(stationdb::Utf8ByteOrderMark)) {
    lines.front().erase(0, stationdb::Utf8ByteOrderMark.size());
  }
  return lines;
}

std::string ReadSmallFile(const std::string& path, std::size_t max_bytes) {
  InputFile file(path, true);
  std::string text;
  if (!file.exists()) return text;
  std::array<char, 8192> buffer;
  for (std::size_t got; text.size() < max_bytes && (got = file.Read(buffer.data(), buffer.size())) > 0;) {
    // Cuts the last chunk to fit: with max_bytes 10000 and full reads, the first adds 8192 bytes
    // and the second only 1808.
    text.append(buffer.data(), std::min(got, max_bytes - text.size()));
  }
  return text;
}

std::string LastLine(const std::string& path) {
  InputFile file(path, true);
  if (!file.exists()) return {};
  // Only the end of the file is read, however large it is; a last line longer than this comes back
  // without its beginning.
  file.SeekFromEnd(static_cast<off_t>(MaxTextLineBytes));
  std::string tail;
  std::array<char, MaxTextLineBytes> buffer;
  for (std::size_t got; tail.size() < MaxTextLineBytes && (got = file.Read(buffer.data(), buffer.size())) > 0;) {
    tail.append(buffer.data(), got);
  }
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  // Line ends at the tail are already stripped, so "a\nb\n\n" yields "b", not an empty line.
  const auto newline = tail.rfind('\n');
  return newline == std::string::npos ? tail : tail.substr(newline + 1);
}

std::size_t CountLines(const std::string& path) {
  InputFile file(path, true);
  if (!file.exists()) return 0;
  std::size_t count = 0;
  // Starting from a newline makes an empty file count 0. Later it holds the last byte read, so
  // "a\nb" counts one newline plus the unfinished line, 2.
  char last = '\n';
  std::array<char, 65536> buffer;
  for (;;) {
    const std::size_t got = file.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(p, '\n', buffer.data() + got - p)));
         ++p) {
      ++count;
    }
    last = buffer[got - 1];
  }
  if (last != '\n') ++count;
  return count;
}

}  // namespace station
