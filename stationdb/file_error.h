// The one error type of file work: its message names the file and the reason,
// ready to be shown to the operator as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace stationdb {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // "<path>: <action>: <strerror(err)>", e.g. "rcommand/qth.dat: cannot open: Permission denied".
  static FileError FromErrno(const std::string& path, const std::string& action, int err);
};

}  // namespace stationdb
