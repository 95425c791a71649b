// What a run of velmo needs from outside: the front end (window or terminal),
// the event loop with its two timers, the packet engine link and the clock.
// The run itself touches no operating system service but files, so it is
// tested with fakes of these, and each front end plugs in unchanged.
#pragma once

#include <cstdint>
#include <string>

namespace server {

// The front end: the list window `Form1` with `List1`, and its message boxes.
// All texts are windows-1252.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Appends an entry to `List1`.
  virtual void AddListEntry(const std::string& entry) = 0;
  // The modal failure message: returns when it has been dismissed.
  virtual void ShowEngineFailure() = 0;
  // An error that stops the run; the message names the file or value.
  virtual void ShowRunError(const std::string& message) = 0;
};

enum class RunTimer { Timer1, Timer2 };

// The event loop: timers fire every interval milliseconds from the moment the
// interval is set, until it is set to 0, like the original's window timers.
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
  // The window was closed (or, at a terminal, SIGINT, SIGTERM or SIGHUP).
  virtual void OnClose(int status) = 0;
};

// The packet engine's client library, called with the original's arguments.
class EngineLink {
 public:
  virtual ~EngineLink() = default;
  virtual std::int16_t AGWStartPoll(const std::string& register_name, const std::string& app_name) = 0;
  virtual std::int16_t AGWPutData(const std::string& address, const std::string& data, std::int32_t kind,
                                  std::int32_t length, std::int32_t port) = 0;
  virtual void AGWClose() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // A seed for the run's one random draw.
  virtual std::uint64_t Seed() = 0;
  // The current date and time in the host's formats, windows-1252.
  virtual std::string DateText() = 0;
  virtual std::string TimeText() = 0;
};

}  // namespace server
