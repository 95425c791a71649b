// velmod's exit statuses, the one table every way out uses (velmod(8) lists them).
#pragma once

namespace velmod {

inline constexpr int ExitStopped = 0;         // stopped by SIGTERM or SIGINT
inline constexpr int ExitFileProblem = 1;     // no station folder, or its settings are missing or wrong
inline constexpr int ExitUsage = 2;           // arguments, or a bad environment value
inline constexpr int ExitFolderInUse = 3;     // another velmod serves the station folder
inline constexpr int ExitFolderChanged = 4;   // the station folder was renamed or replaced while velmod ran
inline constexpr int ExitSystemFailure = 71;  // the system refused a service it needs (signals, poll)

}  // namespace velmod
