// velmo's exit statuses, the one table every way out uses (velmo(1) lists them).
#pragma once

namespace velmo {

inline constexpr int ExitCompleted = 0;       // the answer went to the engine and was logged
inline constexpr int ExitFileProblem = 1;     // a file problem stopped the run; nothing was sent
inline constexpr int ExitBadEnvironment = 2;  // a bad environment value or command line
inline constexpr int ExitWindowClosed = 3;    // the window was closed while the run waited
inline constexpr int ExitNotSent = 4;         // the answer did not reach the engine; nothing was logged
inline constexpr int ExitSystemFailure = 71;  // the system refused a service the run needs (signals, poll)
// A closing signal (SIGINT, SIGTERM, SIGHUP) while the run waited.
constexpr int ExitForSignal(int signal_number) { return 128 + signal_number; }

}  // namespace velmo
