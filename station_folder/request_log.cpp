#include "station_folder/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "aprs/aprs_message.h"
#include "base/regular_file.h"
#include "base/retry.h"

namespace station_folder {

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

std::optional<std::string> ReplyTextOfLogLine(std::string_view line, std::string_view asking_station) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (asking_station.size() > aprs::AddresseeWidth) return std::nullopt;
  const std::string field = " " + aprs::PaddedAddressee(asking_station);
  const auto at = line.find(field);
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(at + field.size()));
}

base::Status AppendRequestLogLine(const std::string& path, std::string_view line) {
  auto fd = base::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, "cannot open the request log");
  if (!fd) return fd.error();
  // One write to a descriptor opened for appending: runs that end at the
  // same moment never interleave their lines.
  const ssize_t put = base::RetryOnInterrupt([&] { return ::write(fd->get(), line.data(), line.size()); });
  const int write_errno = put < 0 ? errno : ENOSPC;
  if (put < 0 || static_cast<std::size_t>(put) != line.size()) {
    if (put > 0) {
      // Part of the line went in (a full disk): cut the log back to where
      // this line began, so it never ends in half a line that the next run's
      // line would be glued to.
      const off_t end = ::lseek(fd->get(), 0, SEEK_CUR);
      if (end >= put) (void)::ftruncate(fd->get(), end - put);
    }
    return base::Error::FromErrno(path, "cannot write the request log", write_errno);
  }
  return base::CloseChecked(*fd, path, "cannot write the request log");
}

}  // namespace station_folder
