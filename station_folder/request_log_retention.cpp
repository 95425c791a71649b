/*
 * Prunes old lines from the request log by writing the lines to keep into a replacement file that
 * then takes the log's name. The number removed lives in a second file, tied to the log by inode
 * number, so the two files need not change in one step. PruneRequestLog reads the log, filters it,
 * writes the removed record, commits the replacement and then copies over lines that reached the
 * old file in the meantime. RemovedLogLines reads the record back and decides from the log's
 * present inode which of its two totals holds.
 */
#include "station_folder/request_log_retention.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <vector>

#include "base/regular_file.h"
#include "base/replacement_file.h"
#include "base/retry.h"
#include "station_folder/text_file.h"

namespace station_folder {
namespace {

// "TOTAL INODE BEFORE": TOTAL lines removed once the log is the file with
// that inode, BEFORE while it is still the one it replaces.
struct RemovedRecord {
  // For example, "12 777 9" means 9 lines were gone before and 3 more went with the log whose
  // inode is 777: the count is 12 while the log has inode 777, otherwise 9.
  std::uint64_t total = 0;
  std::uint64_t inode = 0;
  std::uint64_t before = 0;
};

// A missing or empty record gives all zeros, meaning nothing was removed yet; text that does not
// begin with three numbers is an error rather than a silent zero.
base::Result<RemovedRecord> ReadRecord(const std::string& removed_path) {
  const auto text = ReadSmallFile(removed_path, 256);
  if (!text) return text.error();
  RemovedRecord record;
  if (text->empty()) return record;
  std::istringstream in(*text);
  if (!(in >> record.total >> record.inode >> record.before)) {
    return base::Error::Invalid(removed_path + ": is not \"TOTAL INODE BEFORE\" (the lines removed from the request "
                                               "log); remove it to count from the log alone");
  }
  return record;
}

// A missing file is an empty optional, not an error, so callers can tell it from a file that
// cannot be examined.
base::Result<std::optional<struct stat>> StatOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return std::optional<struct stat>(st);
  if (errno == ENOENT) return std::optional<struct stat>();
  return base::Error::FromErrno(path, "cannot read", errno);
}

// Reads from the given offset to the end of the file. pread leaves the descriptor's own position
// alone, so PruneRequestLog can use one descriptor for both its first read and its later look at
// the tail.
base::Result<std::string> ReadFrom(int fd, off_t from, const std::string& path) {
  std::string bytes;
  char buffer[65536];
  for (off_t at = from;;) {
    const ssize_t got = base::RetryOnInterrupt([&] { return ::pread(fd, buffer, sizeof buffer, at); });
    if (got < 0) return base::Error::FromErrno(path, "cannot read the request log", errno);
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

}  // namespace

base::Result<std::uint64_t> RemovedLogLines(const std::string& removed_path, const std::string& log_path) {
  const auto record = ReadRecord(removed_path);
  if (!record) return record.error();
  if (record->total == 0) return std::uint64_t{0};
  const auto log = StatOf(log_path);
  if (!log) return log.error();
  const bool replaced = *log && static_cast<std::uint64_t>((*log)->st_ino) == record->inode;
  return replaced ? record->total : record->before;
}

base::Result<LogPruning> PruneRequestLog(const std::string& log_path, const std::string& removed_path,
                                         const LogLineTime& time_of, WallTime cutoff) {
  // This descriptor stays open to the end of the function: after the rename it still refers to the
  // old file, which the log's name no longer reaches.
  auto opened = base::OpenRegularFileIfPresent(log_path, O_RDONLY, "cannot read the request log");
  if (!opened) return opened.error();
  if (!*opened) return LogPruning{};
  const int fd = (*opened)->get();
  const auto content = ReadFrom(fd, 0, log_path);
  if (!content) return content.error();

  std::string kept;
  LogPruning outcome;
  for (std::size_t at = 0; at < content->size();) {
    const auto end = content->find('\n', at);
    // A last line without a line end runs to the end of the content and is judged like the others.
    const std::size_t next = end == std::string::npos ? content->size() : end + 1;
    const std::string_view line(content->data() + at, next - at);
    const auto written = time_of(line);
    // A line written exactly at the cutoff stays.
    if (written && *written < cutoff) {
      ++outcome.removed;
    } else {
      kept.append(line);
      ++outcome.kept;
    }
    at = next;
  }
  if (outcome.removed == 0) return outcome;

  auto replacement = base::ReplacementFile::Create(log_path, base::ReplacementFile::Creation::UnnamedWhereSupported,
                                                   base::ReplacementFile::Links::Refuse);
  if (!replacement) return replacement.error();
  if (auto put = replacement->Append(kept); !put) return put.error();
  // The inode has to be known before the rename, because the record written below names it.
  struct stat fresh {};
  if (::fstat(replacement->fd(), &fresh) != 0) return base::Error::FromErrno(log_path, "cannot replace", errno);
  // The total goes first, naming the new log: a stop before the rename
  // leaves the old log and the old total.
  const auto before = RemovedLogLines(removed_path, log_path);
  if (!before) return before.error();
  // With 9 lines removed earlier and 3 now, the record reads "12 INODE 9". The 9 is looked up
  // while the old log is still in place, so a total left by a run that stopped before its rename
  // is not added in.
  const std::string record = std::to_string(*before + outcome.removed) + " " +
                             std::to_string(static_cast<std::uint64_t>(fresh.st_ino)) + " " +
                             std::to_string(*before) + "\n";
  if (auto written = base::ReplaceFileContent(removed_path, record, base::ReplacementFile::Links::Refuse); !written) {
    return written.error();
  }
  // From the rename on, the log's inode matches the record and RemovedLogLines answers with the
  // new total.
  if (auto committed = replacement->Commit(); !committed) return committed.error();
  // A line a velmo appended to the old file meanwhile goes on in the new one.
  const auto late = ReadFrom(fd, static_cast<off_t>(content->size()), log_path);
  if (!late) return late.error();
  if (!late->empty()) {
    auto out = base::OpenRegularFile(log_path, O_WRONLY | O_APPEND, "cannot write the request log");
    if (!out) return out.error();
    if (auto put = base::WriteAll(out->get(), *late, log_path); !put) return put.error();
    if (auto closed = base::CloseChecked(*out, log_path); !closed) return closed.error();
    // Late lines are carried over without a look at their time, and counted by their line ends.
    for (const char c : *late) outcome.kept += c == '\n';
  }
  return outcome;
}

}  // namespace station_folder
