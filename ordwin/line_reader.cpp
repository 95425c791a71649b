#include "ordwin/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stationdb/file_error.h"

namespace ordwin {
namespace {

std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

LineReader::LineReader(const std::string& path) : path_(path), block_(BlockBytes) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw stationdb::FileError::FromErrno(path, "cannot open", errno);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineReader::Fill() {
  for (;;) {
    const ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got >= 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(got);
      at_end_ = got == 0;
      return got > 0;
    }
    if (errno != EINTR) throw stationdb::FileError::FromErrno(path_, "cannot read", errno);
  }
}

bool LineReader::Next(std::string_view* line) {
  carry_.clear();
  for (;;) {
    if (pos_ == end_ && (at_end_ || !Fill())) {
      if (carry_.empty()) return false;
      *line = WithoutCarriageReturn(carry_);
      return true;
    }
    const char* start = block_.data() + pos_;
    const void* newline = std::memchr(start, '\n', end_ - pos_);
    if (!newline) {
      carry_.append(start, end_ - pos_);
      pos_ = end_;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    pos_ += length + 1;
    if (carry_.empty()) {
      *line = WithoutCarriageReturn(std::string_view(start, length));
    } else {
      carry_.append(start, length);
      *line = WithoutCarriageReturn(carry_);
    }
    return true;
  }
}

void LineReader::Rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) throw stationdb::FileError::FromErrno(path_, "cannot read", errno);
  pos_ = end_ = 0;
  at_end_ = false;
  carry_.clear();
}

}  // namespace ordwin
