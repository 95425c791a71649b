// The one velmo that velmod runs at a time: started without a shell as
// `velmo -- KEY` in velmod's working directory, with standard input from
// /dev/null (nobody is there to answer it) and in a process group of its own
// (a Ctrl-C meant for velmod does not cut its answer short); reaped, and
// stopped when it runs too long.
#pragma once

#include <sys/types.h>

#include <string>

namespace os {

class VelmoProcess {
 public:
  explicit VelmoProcess(std::string program) : program_(std::move(program)) {}

  // Starts the program with the key as its one argument after "--", with no
  // signal blocked. false with *error when the system refused.
  bool Start(const std::string& key, std::string* error);
  // When the started process has ended: true, *how saying how ("ended with
  // status N", "was ended by signal N"), and no process is running any more.
  bool Reap(std::string* how);
  // Asks the running process's group to stop (SIGTERM), or kills it (force, SIGKILL).
  void Stop(bool force);

  bool running() const { return pid_ > 0; }
  const std::string& program() const { return program_; }

 private:
  std::string program_;
  pid_t pid_ = -1;
};

}  // namespace os
