// velmod's intake, apart from sockets, processes and clocks: which heard
// packets are questions to this station, which it takes on (and so
// acknowledges), which are repeats and which acks they get. What is taken
// goes to the AnswerScheduler, which decides when velmo answers it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/aprs_message.h"
#include "aprs/call_sign.h"
#include "velmod/answer_scheduler.h"
#include "velmod/kept_questions.h"
#include "velmod/listener_actions.h"
#include "velmod/repeat_memory.h"
#include "velmod/sender_limit.h"
#include "velmod/via.h"

namespace velmod {

// A velmo gets its two delays and this much more: registration, lookup, two
// sends and the close are each bounded by a few seconds.
inline constexpr auto VelmoMargin = std::chrono::seconds(45);
// How long a how-to-ask answer holds a place of the queue: about a velmo
// run with its usual delays.
inline constexpr auto HowToAskHold = std::chrono::seconds(15);

struct ListenerLimits {
  // The most questions taken and not answered yet: waiting, running, or
  // waiting for a retry.
  std::size_t max_queued = 50;
  // At most sender_limit questions taken from one sender per sender_window.
  std::size_t sender_limit = 5;
  std::chrono::seconds sender_window{600};
  std::chrono::milliseconds velmo_time_limit{60000};
  std::chrono::seconds kill_grace{5};
};

// The time limit of a velmo run with these delays: both delays and the margin.
std::chrono::milliseconds VelmoTimeLimit(int start_delay_ms, int resend_delay_ms);

class Listener {
 public:
  // station: the station's identity, the daemon's, read where it is used:
  // messages to its call are questions.
  Listener(const station_folder::StationIdentity& station, ListenerActions& actions, AnswerScheduler& scheduler,
           ListenerLimits limits = {});

  // A packet from source (as the link gave it) with this information
  // field, come over `via` on its radio port `channel`, at now; heard_at is
  // the local time as text for the request, heard_wall the same by the
  // wall clock (kept with it). Its ack and its answer go out on the same
  // link and port.
  void OnPacket(std::string_view source, std::string_view info, Via via, TimePoint now,
                const std::string& heard_at, WallTime heard_wall = {}, int channel = 0);
  // At start: the questions kept by the velmod before this one. Each that is
  // still waiting and younger than MaxAnswerAge is taken again (kept,
  // remembered, so that the sender's retry is a repeat, and scheduled);
  // the rest are said and settled. heard_at formats a time heard.
  void Restore(const std::vector<KeptQuestion>& kept, TimePoint now, WallTime wall_now,
               const std::function<std::string(WallTime)>& heard_at);
  // While the settings hold no valid station, no question is taken (nor
  // acknowledged); why says so in the log and on the page.
  void PauseTaking(const std::string& why) { paused_because_ = why; }
  void ResumeTaking() { paused_because_.clear(); }
  // No new questions.
  void Shutdown() { shut_down_ = true; }

  // Why questions are not taken now; empty while they are.
  const std::string& paused_because() const { return paused_because_; }
  std::size_t remembered() const { return memory_.size(); }

 private:
  // A message from sender (heard directly or unwrapped from third-party
  // form, depth levels deep).
  void OnMessage(std::string_view source, std::string_view info, Via via, TimePoint now,
                 const std::string& heard_at, WallTime heard_wall, int depth);
  // A numbered question taken before: acknowledged again unless the ack
  // went over this link lately, never answered again.
  void OnRepeat(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now);
  void Take(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now,
            const std::string& heard_at, WallTime heard_wall);
  // A question answered (or being answered) before the restart, heard less
  // than RepeatWindowTime ago: remembered, so that the sender's retry is a
  // repeat (acknowledged, not answered again), and kept as settled.
  void RememberSettled(const KeptQuestion& k, TimePoint now, WallTime wall_now);
  // Whether the queue takes one more: the questions waiting or running
  // and the how-to-ask answers of the last HowToAskHold.
  bool QueueHasRoom(TimePoint now);
  void Acknowledge(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now);
  // "?" or "help": one message telling how to ask (velmod::HowToAskText).
  void AnswerHowToAsk(const aprs::CallSign& sender, const aprs::AprsMessage& message, Via via, TimePoint now);

  const station_folder::StationIdentity& station_;
  ListenerActions& actions_;
  AnswerScheduler& scheduler_;
  ListenerLimits limits_;
  RepeatMemory memory_;
  SenderLimit sender_limit_;
  QuestionId next_id_ = 1;
  // The radio port of the packet being read: what it is answered with
  // goes out there (set by OnPacket for the one packet it reads).
  int channel_ = 0;
  // When each recent how-to-ask answer went out: each holds a place of the
  // queue for HowToAskHold, so that "?" from many askers is bounded as
  // questions are.
  std::deque<TimePoint> how_to_ask_sent_;
  int how_to_ask_number_ = 0;  // the message number of the last how-to-ask answer
  bool shut_down_ = false;
  std::string paused_because_;
};

}  // namespace velmod
