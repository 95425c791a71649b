// ordwin's exit statuses, the one table every way out uses (ordwin(1) lists them).
#pragma once

namespace ordwin {

inline constexpr int ExitConverted = 0;    // the station file was rebuilt (or the window closed unused)
inline constexpr int ExitFileProblem = 1;  // the conversion failed; the old station file is unchanged
inline constexpr int ExitUsage = 2;        // wrong arguments
inline constexpr int ExitListProblems = 3; // --strict or --check, and the list has problems: the station file is unchanged
// --fetch: a source could not be fetched, or its download was refused by
// the compile's check; its old file is kept (and the callbook compiled
// from it).
inline constexpr int ExitFetchFailed = 4;

}  // namespace ordwin
