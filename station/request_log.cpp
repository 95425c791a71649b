#include "station/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "aprs/aprs_message.h"
#include "stationdb/file_error.h"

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
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw stationdb::FileError::FromErrno(path, "cannot open the request log", errno);
  ssize_t put;
  do {
    put = ::write(fd, line.data(), line.size());
  } while (put < 0 && errno == EINTR);
  const int write_errno = errno;
  if (put < 0 || static_cast<std::size_t>(put) != line.size()) {
    ::close(fd);
    throw stationdb::FileError::FromErrno(path, "cannot write the request log",
                                          put < 0 ? write_errno : ENOSPC);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    throw stationdb::FileError::FromErrno(path, "cannot write the request log", errno);
  }
}

}  // namespace station
