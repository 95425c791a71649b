#include "station/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "aprs/aprs_message.h"
#include "stationdb/file_error.h"
#include "stationdb/regular_file.h"

namespace station {

std::string RequestLogLine(std::string_view date, std::string_view time, std::string_view asking_station,
                           std::string_view reply_text) {
  std::string line(date);
  line += '-';
  line += time;
  line += ' ';
  line += aprs::PaddedAddressee(asking_station);
  line += reply_text;
  line += "\r\n";
  return line;
}

void AppendRequestLogLine(const std::string& path, std::string_view line) {
  const int fd = stationdb::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) throw stationdb::FileError::FromErrno(path, "cannot open the request log", errno);
  // One write to a descriptor opened for appending: runs that end at the
  // same moment never interleave their lines.
  ssize_t put;
  do {
    put = ::write(fd, line.data(), line.size());
  } while (put < 0 && errno == EINTR);
  const int write_errno = put < 0 ? errno : ENOSPC;
  if (put < 0 || static_cast<std::size_t>(put) != line.size()) {
    if (put > 0) {
      // Part of the line went in (a full disk): cut the log back to where
      // this line began, so it never ends in half a line that the next run's
      // line would be glued to.
      const off_t end = ::lseek(fd, 0, SEEK_CUR);
      if (end >= put) (void)::ftruncate(fd, end - put);
    }
    ::close(fd);
    throw stationdb::FileError::FromErrno(path, "cannot write the request log", write_errno);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    throw stationdb::FileError::FromErrno(path, "cannot write the request log", errno);
  }
}

}  // namespace station
