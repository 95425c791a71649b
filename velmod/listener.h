// velmod's decisions, apart from sockets, processes and clocks: which heard
// frames are questions to this station, which to acknowledge, which are
// repeats, and when the next velmo may start or a running one must stop.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "aprs/ax25_frame.h"
#include "station/request_file.h"

namespace velmod {

using TimePoint = std::chrono::steady_clock::time_point;

inline constexpr std::size_t MaxQueuedQuestions = 50;
inline constexpr auto RepeatWindow = std::chrono::minutes(30);
inline constexpr auto VelmoTimeLimit = std::chrono::minutes(1);
inline constexpr auto VelmoKillGrace = std::chrono::seconds(5);

// What the listener asks of the daemon around it.
class ListenerActions {
 public:
  virtual ~ListenerActions() = default;
  // Sends an APRS message (the info field) from the station through its
  // path; false when it could not be handed to the engine.
  virtual bool SendMessage(const std::string& info) = 0;
  // Writes the request file and starts velmo with the key; false (reported
  // by the daemon) when either failed.
  virtual bool StartVelmo(const station::HeardQuestion& question) = 0;
  // Asks a velmo that ran too long to stop; force: kill it.
  virtual void StopVelmo(bool force) = 0;
  // One line of the daemon's log, windows-1252.
  virtual void Report(const std::string& line) = 0;
};

class Listener {
 public:
  Listener(std::string station_call, ListenerActions& actions);

  // A frame heard at now; heard_at is the local time as text for the request.
  void OnFrame(const aprs::Ax25Frame& frame, TimePoint now, const std::string& heard_at);
  // The running velmo ended; how: "ended with status N" or "was ended by signal N".
  void OnVelmoEnded(const std::string& how, TimePoint now);
  // Called about once a second: stops a velmo past its time limit.
  void OnTick(TimePoint now);
  // No new questions; the queue is dropped. A running velmo may finish.
  void Shutdown();

  bool velmo_running() const { return running_; }
  std::size_t queued() const { return queue_.size(); }

 private:
  bool IsRepeat(const std::string& sender, const std::string& number, TimePoint now);
  void StartNext(TimePoint now);

  std::string station_call_;
  ListenerActions& actions_;
  std::map<std::pair<std::string, std::string>, TimePoint> recent_;
  std::deque<station::HeardQuestion> queue_;
  bool running_ = false;
  bool shut_down_ = false;
  std::string running_for_;
  TimePoint started_{};
  int stop_stage_ = 0;  // 0 running, 1 asked to stop, 2 killed
};

}  // namespace velmod
