/*
 * Runs one child program through posix_spawn and keeps its state in the sign of pid_. Start sets
 * it, Reap clears it once waitpid has collected the child, and Stop signals only while it is
 * positive. Start overwrites pid_, so a running child must be reaped before the next Start.
 */
#include "os/velmo_process.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace os {

bool VelmoProcess::Start(const std::string& key, std::string* error) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // velmod receives its signals through a signalfd; velmo must get them.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Group 0 makes the child leader of a new group numbered like its own pid, which Stop relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // "--" first: whatever the key holds, it is the key, not an option.
  std::string program = program_;
  std::string dashes = "--";
  std::string argument = key;
  char* argv[] = {program.data(), dashes.data(), argument.data(), nullptr};
  const int rc = posix_spawn(&pid_, program_.c_str(), &files, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *error = "cannot start " + program_ + ": " + std::strerror(rc);
    pid_ = -1;
    return false;
  }
  return true;
}

bool VelmoProcess::Reap(std::string* how) {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG gives 0 while the child still runs, so the caller never waits and pid_ stays.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  pid_ = -1;
  *how = WIFEXITED(status) ? "ended with status " + std::to_string(WEXITSTATUS(status))
                           : "was ended by signal " + std::to_string(WTERMSIG(status));
  return true;
}

void VelmoProcess::Stop(bool force) {
  // The minus sign addresses the whole group, so processes velmo started in it get the signal too.
  if (pid_ > 0) ::kill(-pid_, force ? SIGKILL : SIGTERM);
}

}  // namespace os
