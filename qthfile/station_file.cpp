/*
 * Maps record numbers, counted from 1, to byte positions and moves whole records there with
 * positioned reads and writes, so no call depends on a shared file offset. Single-record calls
 * measure the file afresh each time, while the scanner fixes its count at Start and the appender
 * keeps its own count from record 1. The appender needs Finish after the last record, or a partly
 * filled block is never written. I/O failures come back as values that carry the path.
 */
#include "qthfile/station_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/regular_file.h"
#include "base/retry.h"

namespace qthfile {
namespace {

using base::Error;
using base::Status;

// Reads exactly size bytes at offset, going on after short reads and EINTR.
Status ReadAt(int fd, const std::string& path, char* out, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t got = base::RetryOnInterrupt([&] { return ::pread(fd, out, size, offset); });
    if (got < 0) return Error::FromErrno(path, "cannot read", errno);
    // pread returns 0 only at the end of the file, which can happen here when the file shrinks
    // after its records were counted. Without this exit the loop would never end, since size would
    // stay the same.
    if (got == 0) return Error(path + ": cannot read: file ended early (was it cut short?)");
    out += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return base::Ok();
}

Status WriteAt(int fd, const std::string& path, const char* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t put = base::RetryOnInterrupt([&] { return ::pwrite(fd, data, size, offset); });
    if (put < 0) return Error::FromErrno(path, "cannot write", errno);
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += put;
  }
  return base::Ok();
}

// Record 1 starts at 0 and record 3 at 492. The 64-bit result also holds the end of the last
// possible record plus whatever follows it.
std::int64_t RecordOffset(std::int64_t n) { return (n - 1) * static_cast<std::int64_t>(StationRecordSize); }

Status RequireOpen(const StationFile& file) {
  if (!file.is_open()) return Error(file.path() + ": station file is not open");
  return base::Ok();
}

}  // namespace

base::Result<StationFile> OpenStationFile(const std::string& path, StationFileAccess access) {
  if (access == StationFileAccess::ReadOrCreate) {
    auto present = base::OpenRegularFileIfPresent(path, O_RDONLY);
    // An error and a missing file are kept apart: the error is returned, while an empty optional
    // falls through to the open below, which creates the file.
    if (!present) return present.error();
    if (*present) return StationFile(path, std::move(**present));
  }
  auto fd = base::OpenRegularFile(path, O_RDWR | O_CREAT, "cannot open or create");
  if (!fd) return fd.error();
  return StationFile(path, std::move(*fd));
}

base::Result<std::int32_t> StationRecordCount(const StationFile& file) {
  if (auto open = RequireOpen(file); !open) return open.error();
  struct stat st {};
  if (::fstat(file.fd(), &st) != 0) return Error::FromErrno(file.path(), "cannot read its length", errno);
  // Bytes past the format's 32-bit length are outside any record number.
  const std::int64_t length = std::min<std::int64_t>(st.st_size, MaxStationFileBytes);
  // The division drops a trailing piece: 500 bytes count as 2 records. The cap on length above
  // keeps the quotient within 32 bits.
  return static_cast<std::int32_t>(length / static_cast<std::int64_t>(StationRecordSize));
}

base::Result<StationRecord> ReadStationRecord(const StationFile& file, std::int32_t n) {
  const auto count = StationRecordCount(file);
  if (!count) return count.error();
  if (n < 1 || n > *count) return Error(file.path() + ": no record number " + std::to_string(n));
  std::array<char, StationRecordSize> buffer;
  if (auto read = ReadAt(file.fd(), file.path(), buffer.data(), buffer.size(), RecordOffset(n)); !read) {
    return read.error();
  }
  return StationRecord(StationRecordBytes(buffer));
}

Status WriteStationRecord(StationFile& file, std::int32_t n, const StationRecord& record) {
  const auto count = StationRecordCount(file);
  if (!count) return count.error();
  // Allowing at most count + 1 keeps the file free of gaps. In a 500-byte file, record 3 goes to
  // byte 492 and overwrites the 8-byte trailing piece. The last test matters when the file is
  // full, where count + 1 alone would let one record too many through.
  if (n < 1 || n > *count + 1 || n > MaxStationRecords) {
    return Error(file.path() + ": cannot write record number " + std::to_string(n) + " (the file holds " +
                 std::to_string(*count) + ")");
  }
  return WriteAt(file.fd(), file.path(), record.bytes().data(), StationRecordSize, RecordOffset(n));
}

Status CloseStationFile(StationFile& file) {
  return base::CloseChecked(file.fd_, file.path());
}

// The scanner keeps a pointer to file, which must therefore stay open and in place until the scan
// ends. Records added after Start are not seen.
base::Result<StationRecordScanner> StationRecordScanner::Start(const StationFile& file) {
  const auto count = StationRecordCount(file);
  if (!count) return count.error();
  // Tell the kernel to read ahead generously: the scan is strictly sequential.
  ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return StationRecordScanner(file, *count);
}

base::Result<const char*> StationRecordScanner::Next() {
  // The end of the scan is a successful result holding nullptr, so a caller has to check for an
  // error first and for null second.
  if (number_ >= count_) return static_cast<const char*>(nullptr);
  // Both values start at 0, so the first call loads a block too. With 1500 records the loads are
  // 1024 and then 476.
  if (block_pos_ == block_records_) {
    const std::size_t left = static_cast<std::size_t>(count_ - number_);
    block_records_ = std::min(left, StationBlockRecords);
    // The buffer always gets the full block size, so after the first load this changes nothing and
    // the memory is reused.
    block_.resize(StationBlockRecords * StationRecordSize);
    if (auto read = ReadAt(file_->fd(), file_->path(), block_.data(), block_records_ * StationRecordSize,
                           RecordOffset(number_ + 1));
        !read) {
      return read.error();
    }
    block_pos_ = 0;
  }
  ++number_;
  return static_cast<const char*>(block_.data() + (block_pos_++) * StationRecordSize);
}

// The descriptor is borrowed and never closed here. The block gets its full size at once because
// AppendFilled writes straight into it. Writing starts at record 1 whatever the file already
// holds, and the file is not shortened.
StationRecordAppender::StationRecordAppender(int fd, std::string path)
    : fd_(fd), path_(std::move(path)), block_(StationBlockRecords * StationRecordSize) {}

Status StationRecordAppender::Append(const char* record_bytes) {
  return AppendFilled([record_bytes](char* bytes) { std::memcpy(bytes, record_bytes, StationRecordSize); });
}

Status StationRecordAppender::CheckRoom() const {
  // next_number_ is the record about to be added, so a value equal to the maximum still passes.
  if (next_number_ > MaxStationRecords) {
    return Error(path_ + ": more than " + std::to_string(MaxStationRecords) +
                 " records, the most a station file can hold");
  }
  return base::Ok();
}

Status StationRecordAppender::Flush() {
  const std::int64_t offset = RecordOffset(flushed_records_ + 1);
  if (auto written = WriteAt(fd_, path_, block_.data(), block_used_, offset); !written) return written;
  flushed_records_ = next_number_ - 1;
  block_used_ = 0;
  // Start writing the finished part to disk now, without waiting for it, so
  // the disk works while the conversion goes on and a large file's pages do
  // not pile up in memory waiting to be written.
  const std::int64_t end = RecordOffset(flushed_records_ + 1);
  constexpr std::int64_t kWritebackBytes = 16 << 20;
  // True when this flush crossed a 16 MiB boundary. A full block is 251904 bytes, so the 67th
  // flush runs from 16625664 to 16877568, the quotients are 0 and 1, and from becomes 0: the
  // region just completed. A block is far smaller than a region, so one flush crosses at most one
  // boundary.
  if (end / kWritebackBytes != offset / kWritebackBytes) {
    const std::int64_t from = (end / kWritebackBytes - 1) * kWritebackBytes;
    ::sync_file_range(fd_, from, kWritebackBytes, SYNC_FILE_RANGE_WRITE);
  }
  return base::Ok();
}

// A last block that was exactly full has already been flushed by AppendFilled, and a second call
// after success finds nothing left to write.
Status StationRecordAppender::Finish() {
  if (block_used_ > 0) return Flush();
  return base::Ok();
}

}  // namespace qthfile
