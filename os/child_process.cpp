#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace os {

base::Status ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment, std::pair<int, int> handed) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The parent may receive its signals through a signalfd and ignore some;
  // the child gets them all, as any program started from a shell.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGXFSZ, SIGHUP, SIGINT, SIGTERM, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The handed descriptor lands on its number without close-on-exec (dup2
  // clears it); whatever else is open, also what another thread opened
  // without close-on-exec (a library's socket), stays with the parent.
  int keep_below = STDERR_FILENO + 1;
  if (handed.first >= 0 && handed.second > STDERR_FILENO && handed.first != handed.second) {
    posix_spawn_file_actions_adddup2(&files, handed.first, handed.second);
    keep_below = handed.second + 1;
  }
  posix_spawn_file_actions_addclosefrom_np(&files, keep_below);
  std::vector<std::string> variables;
  for (char** v = environ; *v; ++v) {
    const std::string variable = *v;
    const auto name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const auto& added : environment) {
      // "NAME=value" replaces NAME, "NAME" alone removes it.
      replaced = replaced || added.substr(0, added.find('=')) == name;
    }
    if (!replaced) variables.push_back(variable);
  }
  for (const auto& added : environment) {
    if (added.find('=') != std::string::npos) variables.push_back(added);
  }
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &files, &attr, argv.data(), envp.data());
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
