// What a run of velmo needs from outside: the front end (window or terminal),
// the event loop with its two delays, the packet engine link and the clock.
// The run itself touches no operating system service but files, so it is
// tested with fakes of these, and each front end plugs in unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace velmo {

// The text of the engine failure message, shown when no link could be opened.
inline constexpr const char* EngineFailureText = "Kan ikke få forbindelse til AGW Packet Engine, kører den ?";

// The front end: the window with its list of what the run did, and its
// message boxes. All texts are windows-1252.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Appends an entry to the list: a request line or the answer.
  virtual void AddListEntry(const std::string& entry) = 0;
  // The engine failure message (EngineFailureText); returns when it has been
  // dismissed (at once where nobody can dismiss it).
  virtual void ShowEngineFailure() = 0;
  // An error that stops the run; the message names the file or value.
  virtual void ShowRunError(const std::string& message) = 0;
};

// The run's two delays: the wait before the first pass, and the wait between
// the two sends.
enum class RunTimer { StartDelay, ResendDelay };

// The event loop: a timer fires every interval milliseconds from the moment
// its interval is set, until it is set to 0; the run stops each timer itself.
class RunHost {
 public:
  virtual ~RunHost() = default;
  virtual void SetTimerInterval(RunTimer timer, int milliseconds) = 0;
  // Ends the process with this status once the running handler returns.
  virtual void EndProcess(int status) = 0;
};

// The events the loop delivers to the run.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  virtual void OnTimer(RunTimer timer) = 0;
  // The window was closed (or, at a terminal, SIGINT, SIGTERM or SIGHUP came);
  // status is the exit status this gives.
  virtual void OnClose(int status) = 0;
};

// The packet engine's client library, its three routines called with the
// library's own arguments (engine/agwdll32.h): 8-bit texts and their lengths.
class EngineLink {
 public:
  virtual ~EngineLink() = default;
  // 0 when no link could be opened; any other value: a link is open.
  virtual std::int16_t AGWStartPoll(const std::string& station_call_sign, const std::string& app_name) = 0;
  // Non-zero when the frame was handed to the engine. velmo does not look:
  // the library reports a failed send itself.
  virtual std::int16_t AGWPutData(const std::string& address, const std::string& data, std::int32_t kind,
                                  std::int32_t length, std::int32_t port) = 0;
  // Closes the link; harmless when none is open.
  virtual void AGWClose() = 0;
};

// The wall clock as the run needs it.
class RunClock {
 public:
  virtual ~RunClock() = default;
  // A seed for the run's one random draw.
  virtual std::uint64_t Seed() = 0;
  // The current date and time in the host's formats, windows-1252.
  virtual std::string DateText() = 0;
  virtual std::string TimeText() = 0;
};

}  // namespace velmo
