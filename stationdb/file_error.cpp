/*
 * Joins path, action and the system's text for err into one message.
 */
#include "stationdb/file_error.h"

#include <cstring>

namespace stationdb {

FileError FileError::FromErrno(const std::string& path, const std::string& action, int err) {
  return FileError(path + ": " + action + ": " + std::strerror(err));
}

}  // namespace stationdb
