// Record access to the station file: the five operations both programs use,
// plus block-wise sequential reading and writing for whole-file passes.
//
// Record n (from 1) lives at byte (n - 1) * 246. The count is the file length
// divided by 246; a trailing piece shorter than a record is never read. Record
// numbers and the length are 32-bit signed in the format, so at most
// MaxStationRecords records are ever counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/unique_fd.h"
#include "qthfile/station_record.h"

namespace qthfile {

inline constexpr std::int64_t MaxStationFileBytes = 2147483647;
inline constexpr std::int32_t MaxStationRecords =
    static_cast<std::int32_t>(MaxStationFileBytes / StationRecordSize);

enum class StationFileAccess {
  // Opened for reading and writing; created empty when missing.
  ReadWrite,
  // The lookup only reads: a file it may not write is still read, but a
  // missing one is created empty, as the server has always left one behind.
  ReadOrCreate,
};

// One open station file. Move-only; the destructor closes a file still open.
class StationFile {
 public:
  StationFile(std::string path, base::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

  const std::string& path() const { return path_; }
  int fd() const { return fd_.get(); }
  bool is_open() const { return fd_.valid(); }

 private:
  friend base::Status CloseStationFile(StationFile& file);
  std::string path_;
  base::UniqueFd fd_;
};

// Every error names the file and the reason.
//
// The programs open and close station files with these; the record-by-record
// operations (count, read, write) define the format, and the tests, fuzz
// targets and benchmarks hold the block-wise scanner and appender below
// (what the programs use) to them.
base::Result<StationFile> OpenStationFile(const std::string& path,
                                          StationFileAccess access = StationFileAccess::ReadWrite);
base::Result<std::int32_t> StationRecordCount(const StationFile& file);
base::Result<StationRecord> ReadStationRecord(const StationFile& file, std::int32_t n);
// n may be 1 to count + 1; count + 1 appends.
base::Status WriteStationRecord(StationFile& file, std::int32_t n, const StationRecord& record);
base::Status CloseStationFile(StationFile& file);

// Reads records 1 to the count taken at construction, in order, a block of
// records per read call, in constant memory. Same bytes as ReadStationRecord.
class StationRecordScanner {
 public:
  static base::Result<StationRecordScanner> Start(const StationFile& file);
  // The next record's 246 bytes, valid until the next call; nullptr past the last.
  base::Result<const char*> Next();
  // The number of the record that Next returned last.
  std::int32_t number() const { return number_; }

 private:
  StationRecordScanner(const StationFile& file, std::int32_t count) : file_(&file), count_(count) {}
  const StationFile* file_;
  std::int32_t count_;
  std::int32_t number_ = 0;
  std::vector<char> block_;
  std::size_t block_records_ = 0;
  std::size_t block_pos_ = 0;
};

// Writes records 1, 2, 3 ... in order through a block buffer to the open
// file fd (named path in errors); Finish writes what is left. Same bytes as
// WriteStationRecord of each record in turn.
class StationRecordAppender {
 public:
  StationRecordAppender(int fd, std::string path);
  explicit StationRecordAppender(const StationFile& file) : StationRecordAppender(file.fd(), file.path()) {}
  base::Status Append(const char* record_bytes);
  base::Status Append(const StationRecord& record) { return Append(record.bytes().data()); }
  // Appends a record that fill(char* bytes) writes in place, all 246 bytes,
  // saving the copy through a separate record for every line converted.
  template <class Fill>
  base::Status AppendFilled(Fill&& fill) {
    if (auto room = CheckRoom(); !room) return room;
    fill(block_.data() + block_used_);
    block_used_ += StationRecordSize;
    ++next_number_;
    if (block_used_ == block_.size()) return Flush();
    return base::Ok();
  }
  base::Status Finish();
  std::int64_t records_written() const { return next_number_ - 1; }

 private:
  base::Status CheckRoom() const;
  base::Status Flush();
  int fd_;
  std::string path_;
  std::int64_t next_number_ = 1;
  std::int64_t flushed_records_ = 0;
  std::vector<char> block_;
  std::size_t block_used_ = 0;
};

inline constexpr std::size_t StationBlockRecords = 1024;

}  // namespace qthfile
