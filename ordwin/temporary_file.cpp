/*
 * Makes an empty file under a unique name and returns its path with the descriptor closed; the
 * caller opens it by that path and removes it.
 */
#include "ordwin/temporary_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ordwin {

base::Result<std::string> TemporaryList(const std::string& what) {
  const char* tmp = std::getenv("TMPDIR");
  std::string list = std::string(tmp && *tmp ? tmp : "/tmp") + "/ordwin-list-XXXXXX";
  const int fd = ::mkstemp(list.data());
  if (fd < 0) return base::Error("cannot make a temporary file for " + what + ": " + std::strerror(errno));
  ::close(fd);
  return list;
}

}  // namespace ordwin
