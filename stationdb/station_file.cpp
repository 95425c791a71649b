/*
 * Reads and writes a file of fixed-size records numbered from 1, without a header, so a record's
 * place follows from its number alone. A StationFile owns its descriptor and passes it on when
 * moved. Single records are read and written at their offset; StationRecordScanner and
 * StationRecordAppender go through many in order, a block at a time. An appender's last, partly
 * filled block reaches the file through Finish. Failures throw FileError with the path.
 */
#include "stationdb/station_file.h"

#include "stationdb/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace stationdb {
namespace {

// Reads exactly size bytes at offset, going on after short reads and EINTR.
void ReadAt(const StationFile& file, char* out, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(file.fd(), out, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError::FromErrno(file.path(), "cannot read", errno);
    // The range was counted before the read, so an early end means the file shrank since.
    if (got == 0) throw FileError(file.path() + ": cannot read: file ended early (was it cut short?)");
    out += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
}

void WriteAt(const StationFile& file, const char* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t put = ::pwrite(file.fd(), data, size, offset);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw FileError::FromErrno(file.path(), "cannot write", errno);
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += put;
  }
}

// Computed in 64 bits, as the product can exceed 32; record 1 starts at byte 0, record 3 behind
// two whole records.
std::int64_t RecordOffset(std::int64_t n) { return (n - 1) * static_cast<std::int64_t>(StationRecordSize); }

void RequireOpen(const StationFile& file) {
  if (!file.is_open()) throw FileError(file.path() + ": station file is not open");
}

}  // namespace

// The source is left with -1, so only one object closes the descriptor.
StationFile::StationFile(StationFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

StationFile& StationFile::operator=(StationFile&& other) noexcept {
  // Without this test, moving a file onto itself would close its descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

StationFile::~StationFile() {
  if (fd_ >= 0) ::close(fd_);
}

StationFile OpenStationFile(const std::string& path, StationFileAccess access) {
  int fd = -1;
  // Read-only comes first so that an existing file without write permission still opens; only a
  // missing one goes on to be created.
  if (access == StationFileAccess::ReadOrCreate) {
    fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0 && errno == EISDIR) throw FileError(path + ": cannot open: Is a directory");
    if (fd < 0 && errno != ENOENT) throw FileError::FromErrno(path, "cannot open", errno);
  }
  // No O_TRUNC: an existing file keeps its records.
  if (fd < 0) fd = OpenRegularFile(path, O_RDWR | O_CREAT);
  if (fd < 0 && errno == EISDIR) throw FileError(path + ": cannot open: Is a directory");
  if (fd < 0) throw FileError::FromErrno(path, "cannot open or create", errno);
  return StationFile(path, fd);
}

std::int32_t StationRecordCount(const StationFile& file) {
  RequireOpen(file);
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) throw FileError::FromErrno(file.path(), "cannot read its length", errno);
  // Bytes past the format's 32-bit length are outside any record number.
  const std::int64_t length = std::min<std::int64_t>(st.st_size, MaxStationFileBytes);
  // Rounds down, so an incomplete record at the end is not counted.
  return static_cast<std::int32_t>(length / static_cast<std::int64_t>(StationRecordSize));
}

StationRecord ReadStationRecord(const StationFile& file, std::int32_t n) {
  RequireOpen(file);
  if (n < 1 || n > StationRecordCount(file)) {
    throw FileError(file.path() + ": no record number " + std::to_string(n));
  }
  std::array<char, StationRecordSize> buffer;
  ReadAt(file, buffer.data(), buffer.size(), RecordOffset(n));
  return StationRecord(StationRecordBytes(buffer));
}

void WriteStationRecord(StationFile& file, std::int32_t n, const StationRecord& record) {
  RequireOpen(file);
  const std::int32_t count = StationRecordCount(file);
  // Number count + 1 appends; a higher one would leave a gap of zero bytes. With 5 records, 1 to 6
  // are accepted.
  if (n < 1 || n > count + 1 || n > MaxStationRecords) {
    throw FileError(file.path() + ": cannot write record number " + std::to_string(n) +
                    " (the file holds " + std::to_string(count) + ")");
  }
  WriteAt(file, record.bytes().data(), StationRecordSize, RecordOffset(n));
}

void CloseStationFile(StationFile& file) {
  if (!file.is_open()) return;
  // Given up before close, so the destructor cannot close the number again when this throws; after
  // EINTR Linux has already released it.
  const int fd = std::exchange(file.fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) throw FileError::FromErrno(file.path(), "cannot close", errno);
}

StationRecordScanner::StationRecordScanner(const StationFile& file)
    : file_(file), count_(StationRecordCount(file)) {
  // Tell the kernel to read ahead generously: the scan is strictly sequential.
  ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

const char* StationRecordScanner::Next() {
  if (number_ >= count_) return nullptr;
  // The block is used up; refilling it overwrites the records that earlier pointers from Next
  // refer to.
  if (block_pos_ == block_records_) {
    const std::size_t left = static_cast<std::size_t>(count_ - number_);
    block_records_ = std::min(left, StationBlockRecords);
    block_.resize(StationBlockRecords * StationRecordSize);
    ReadAt(file_, block_.data(), block_records_ * StationRecordSize, RecordOffset(number_ + 1));
    block_pos_ = 0;
  }
  ++number_;
  return block_.data() + (block_pos_++) * StationRecordSize;
}

StationRecordAppender::StationRecordAppender(StationFile& file)
    : file_(file), block_(StationBlockRecords * StationRecordSize) {
  RequireOpen(file);
}

void StationRecordAppender::Append(const char* record_bytes) {
  AppendFilled([record_bytes](char* bytes) { std::memcpy(bytes, record_bytes, StationRecordSize); });
}

void StationRecordAppender::CheckRoom() const {
  // next_number_ is the number the coming record would get, so the last allowed one still passes.
  if (next_number_ > MaxStationRecords) {
    throw FileError(file_.path() + ": more than " + std::to_string(MaxStationRecords) +
                    " records, the most a station file can hold");
  }
}

void StationRecordAppender::Flush() {
  // The block goes behind the records flushed earlier; with none, at byte 0.
  const std::int64_t offset = RecordOffset(flushed_records_ + 1);
  WriteAt(file_, block_.data(), block_used_, offset);
  flushed_records_ = next_number_ - 1;
  block_used_ = 0;
  // Start writing the finished part to disk now, without waiting for it, so
  // the disk works while the conversion goes on and a large file's pages do
  // not pile up in memory waiting to be written.
  const std::int64_t end = RecordOffset(flushed_records_ + 1);
  constexpr std::int64_t kWritebackBytes = 16 << 20;
  // Only a flush that crosses a 16 MiB boundary starts writeback, for the window just completed:
  // from 15 to 17 MiB the quotient goes from 0 to 1 and the window starts at 0.
  if (end / kWritebackBytes != offset / kWritebackBytes) {
    const std::int64_t from = (end / kWritebackBytes - 1) * kWritebackBytes;
    ::sync_file_range(file_.fd(), from, kWritebackBytes, SYNC_FILE_RANGE_WRITE);
  }
}

void StationRecordAppender::Finish() {
  if (block_used_ > 0) Flush();
}

}  // namespace stationdb
