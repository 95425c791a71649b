/*
 * Starts a shell through ChildProcess and has it write its open descriptors, ignored-signal mask
 * and two variables to a report, which the parent reads once the child has ended. The parent first
 * sets up what must not get through: an open descriptor, an ignored signal and a variable.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "os/child_process.h"
#include "tests/temp_folder.h"

namespace {

// Waits for the child to end, at most ten seconds.
std::optional<os::ChildExit> WaitFor(os::ChildProcess& child) {
  for (int i = 0; i < 1000; ++i) {
    if (auto exit = child.Reap()) return exit;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Past the limit the child is stopped, and the empty result fails the caller's exit check.
  child.Stop(true);
  return std::nullopt;
}

// velmo inherits nothing but its standard streams, not even a descriptor
// another thread opened without close-on-exec, and gets every signal at its
// default however velmod handles them.
TEST(ChildProcess, InheritsOnlyTheStandardStreamsAndDefaultSignals) {
  testing_support::TempFolder folder;
  const int opened = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC, as a library might
  // dup2 leaves close-on-exec off on the copy, so 57 would survive an exec unless the child's
  // start closes it.
  const int leaked = ::dup2(opened, 57);
  ::close(opened);
  ASSERT_EQ(leaked, 57);
  ::signal(SIGXFSZ, SIG_IGN);
  ::setenv("VELMO_TEST_GONE", "inherited", 1);
  const std::string report = folder / "report.txt";
  os::ChildProcess child;
  ASSERT_TRUE(child
                  .Start("/bin/sh",
                         {"sh", "-c",
                          "ls /proc/self/fd >/dev/null; for f in /proc/$$/fd/*; do echo ${f##*/}; done >" + report +
                              "; grep -E '^SigIgn' /proc/$$/status >>" + report + "; echo \"$MARK\" >>" + report +
                              "; echo \"${VELMO_TEST_GONE-removed}\" >>" + report},
                         {"MARK=given", "VELMO_TEST_GONE"})
                  .ok());
  const auto exit = WaitFor(child);
  ::signal(SIGXFSZ, SIG_DFL);
  ::close(leaked);
  ASSERT_TRUE(exit && !exit->signalled && exit->code == 0);
  const std::string text = testing_support::ReadFile(report);
  // The line ends on both sides keep 57 from matching inside a longer number such as 157.
  EXPECT_EQ(text.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << text;
  const auto ignored_at = text.find("SigIgn:\t");
  ASSERT_NE(ignored_at, std::string::npos) << text;
  // The mask is 16 hex digits after the 8 characters of the label. Signal n is bit n-1, so
  // SIGPIPE, 13, would show as 0x1000.
  const unsigned long long ignored = std::stoull(text.substr(ignored_at + 8, 16), nullptr, 16);
  for (int sig : {SIGXFSZ, SIGPIPE, SIGHUP, SIGINT, SIGTERM}) {
    EXPECT_EQ(ignored & (1ULL << (sig - 1)), 0u) << "signal " << sig << " ignored in the child: " << text;
  }
  EXPECT_NE(text.find("given"), std::string::npos) << "the added variable";
  // The shell prints "removed" only if the variable is unset; an empty one would give a blank
  // line.
  EXPECT_NE(text.find("removed"), std::string::npos) << "a variable named alone is not inherited: " << text;
  ::unsetenv("VELMO_TEST_GONE");
}

}  // namespace
