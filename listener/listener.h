// The listening daemon's decisions, apart from sockets, processes and
// clocks: which heard frames are questions to this station, which to
// acknowledge, which are repeats, and when the next velmo may start.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "listener/aprs_message.h"
#include "listener/ax25_frame.h"

namespace listener {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t MaxQueuedQuestions = 50;
inline constexpr auto DuplicateWindow = std::chrono::minutes(30);
inline constexpr auto VelmoTimeLimit = std::chrono::minutes(1);
inline constexpr auto VelmoKillGrace = std::chrono::seconds(5);

struct HeardQuestion {
  std::string sender;     // with its SSID
  std::string heard;      // the message text as heard, without its number
  std::string key;
  bool long_form = false;
  std::string heard_at;   // local time, as text
};

// The request file velmo reads for a question: ten lines, CR LF. What was
// heard cannot change its layout: control characters become "?" and no data
// line begins with ";".
std::string RequestFileText(const HeardQuestion& question);

// Makes heard text safe for one line of the request file or one argument.
std::string Sanitized(std::string_view text);

class ListenerActions {
 public:
  virtual ~ListenerActions() = default;
  // Sends an APRS message (the info field) from the station through its path.
  virtual bool SendMessage(const std::string& info) = 0;
  // Writes the request file and starts velmo with the key; false if it failed.
  virtual bool StartVelmo(const HeardQuestion& question) = 0;
  // Asks a velmo that ran too long to stop; force: kill it.
  virtual void StopVelmo(bool force) = 0;
  // One line of the daemon's log.
  virtual void Report(const std::string& line) = 0;
};

class Listener {
 public:
  Listener(std::string station_call, ListenerActions& actions);

  void OnFrame(const Ax25Frame& frame, Clock::time_point now, const std::string& heard_at);
  void OnVelmoEnded(const std::string& how, Clock::time_point now);
  void OnTick(Clock::time_point now);
  // No new questions; the queue is dropped. A running velmo may finish.
  void Shutdown();

  bool velmo_running() const { return running_; }
  std::size_t queued() const { return queue_.size(); }

 private:
  bool IsRepeat(const std::string& sender, const std::string& number, Clock::time_point now);
  void StartNext(Clock::time_point now);

  std::string station_call_;
  ListenerActions& actions_;
  std::map<std::pair<std::string, std::string>, Clock::time_point> recent_;
  std::deque<HeardQuestion> queue_;
  bool running_ = false;
  bool shut_down_ = false;
  std::string running_for_;
  Clock::time_point started_{};
  int stop_stage_ = 0;  // 0 running, 1 asked to stop, 2 killed
};

}  // namespace listener
