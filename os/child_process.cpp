#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace os {

base::Status ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The parent may receive its signals through a signalfd; the child must get them.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    pid_ = -1;
    return base::Error("cannot start " + program + ": " + std::strerror(rc));
  }
  return base::Ok();
}

std::optional<ChildExit> ChildProcess::Reap() {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  pid_ = -1;
  if (WIFEXITED(status)) return ChildExit{false, WEXITSTATUS(status)};
  return ChildExit{true, WTERMSIG(status)};
}

void ChildProcess::Stop(bool force) {
  if (pid_ > 0) ::kill(-pid_, force ? SIGKILL : SIGTERM);
}

}  // namespace os
