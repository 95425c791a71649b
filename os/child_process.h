// One child process started without a shell: standard input from /dev/null
// (nobody is there to answer it), no descriptor but the standard streams
// (and one handed over on purpose) inherited, no signal blocked or ignored, and in a process group of its own
// (a Ctrl-C meant for the parent does not cut it short); reaped without
// waiting, and stopped by its group.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace os {

struct ChildExit {
  bool signalled = false;
  int code = 0;  // the exit status, or the signal's number
};

class ChildProcess {
 public:
  // Starts program with arguments (argv[0] is the program) and the parent's
  // environment plus `environment` ("NAME=value", replacing a variable of
  // that name; "NAME" alone removes it). handed: a descriptor of the parent's (first) that the
  // child gets as the second; {-1, -1}: none. An error naming the program
  // when the system refused.
  base::Status Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {}, std::pair<int, int> handed = {-1, -1});
  // How the child ended, once it has; nullopt while it runs or when none was started.
  std::optional<ChildExit> Reap();
  // Asks the child's group to stop (SIGTERM), or kills it (force, SIGKILL).
  void Stop(bool force);
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace os
