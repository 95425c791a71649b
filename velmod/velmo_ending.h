// How a velmo run ended, as velmod learns it: typed, so that what counts as
// answered is decided in one place and never by comparing texts.
#pragma once

#include <string>

namespace velmod {

// velmo's exit status when its answer did not reach the engine and nothing
// was logged (velmo(1), velmo/exit_status.h ExitNotSent): worth a retry.
inline constexpr int VelmoExitNotSent = 4;

struct VelmoEnding {
  enum class Kind {
    Exited,         // ended by itself with `code`
    Signalled,      // ended by signal `code`
    CouldNotStart,  // never ran; `reason` says why
  };
  Kind kind = Kind::Exited;
  int code = 0;
  std::string reason;
  bool stopped = false;  // velmod stopped it: it ran past its time limit

  static VelmoEnding Exited(int status) { return {Kind::Exited, status, {}, false}; }
  static VelmoEnding Signalled(int signal_number) { return {Kind::Signalled, signal_number, {}, false}; }
  static VelmoEnding CouldNotStart(std::string why) { return {Kind::CouldNotStart, 0, std::move(why), false}; }

  // velmo answers and logs, and only then ends with status 0.
  bool answered() const { return kind == Kind::Exited && code == 0; }
  // The answer did not go out, for a reason that may pass (the engine was
  // down, the program could not be started): running it again may answer.
  // One that ran past its time limit is not run again.
  bool worth_retrying() const {
    if (stopped) return false;
    return kind == Kind::CouldNotStart || (kind == Kind::Exited && code == VelmoExitNotSent);
  }
  // For velmod's log: "ended with status N", "was ended by signal N",
  // "could not be started: REASON".
  std::string Text() const {
    switch (kind) {
      case Kind::Exited:
        return "ended with status " + std::to_string(code) +
               (code == VelmoExitNotSent ? " (the answer did not reach the engine)" : "");
      case Kind::Signalled: return "was ended by signal " + std::to_string(code);
      case Kind::CouldNotStart: return "could not be started: " + reason;
    }
    return {};
  }
};

}  // namespace velmod
