/*
 * Prints list entries to standard output and failures to standard error, pausing after an engine
 * failure only when standard input is a terminal.
 */
#include "ui/terminal_front_end.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/cp1252.h"
#include "base/retry.h"

namespace ui {

void TerminalFrontEnd::AddListEntry(const std::string& entry) {
  if (journal_) return;
  const std::string line = base::Cp1252ToUtf8(entry) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void TerminalFrontEnd::ShowEngineFailure() {
  const bool interactive = ::isatty(STDIN_FILENO) == 1;
  std::fprintf(stderr, journal_ ? "velmo: %s\n" : "%s\n", velmo::EngineFailureText);
  if (!interactive) return;
  std::fprintf(stderr, "(press Enter to go on)\n");
  for (;;) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {close_signal_fd_, POLLIN, 0}};
    const int n = base::RetryOnInterrupt([&] { return ::poll(fds, 2, -1); });
    // The close descriptor is left unread, so it stays readable for whoever waits on it next.
    if (n < 0 || fds[1].revents != 0) return;  // the close request is handled once the run waits again
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    // End of input or a read error counts as Enter; other characters are dropped one at a time.
    if (got <= 0 || c == '\n') return;
  }
}

void TerminalFrontEnd::ShowRunError(const std::string& message) { std::fprintf(stderr, "velmo: %s\n", message.c_str()); }

}  // namespace ui
