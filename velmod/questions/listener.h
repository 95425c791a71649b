// velmod's intake, apart from sockets, processes and clocks: which heard
// packets are questions to this station, which it takes on (and so
// acknowledges), which are repeats and which acks they get. It returns
// what is to be done (velmod/core/decision.h): keep, acknowledge, schedule,
// tell; what it takes goes to the AnswerScheduler, which decides when it
// is answered.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/aprs_message.h"
#include "aprs/call_sign.h"
#include "aprs/packet.h"
#include "station_folder/station_identity.h"
#include "velmod/core/decision.h"
#include "velmod/questions/kept_questions.h"
#include "velmod/questions/once_per_window.h"
#include "velmod/questions/repeat_memory.h"
#include "velmod/questions/sender_patterns.h"
#include "velmod/questions/sender_limit.h"
#include "velmod/questions/window_budget.h"

namespace velmod {

// A sender whose message cannot be a question gets the usage reply at most
// once in this time; after that such messages are acknowledged only.
inline constexpr auto UsageReplyWindow = std::chrono::minutes(30);
// A person and a program are told apart by what they do, not by the
// reply-ack form (clients send every message in it once they had one):
// a message that comes within this time of the first copy of velmod's
// latest message to its sender answers it faster than a person reads and
// types, and is a program's.
inline constexpr auto MachineReplyTime = std::chrono::seconds(5);
// And no person needs how to ask more often than this in UsageReplyWindow:
// "?" past it is acknowledged only.
inline constexpr std::size_t HowToAskAnswersPerWindow = 2;

struct ListenerLimits {
  // The most questions taken and not answered yet: waiting, being
  // answered, or waiting for a retry.
  std::size_t max_queued = 50;
  // At most sender_limit questions taken from one sender per sender_window.
  std::size_t sender_limit = 5;
  std::chrono::seconds sender_window{600};
  // What velmod answers itself, no lookup ("?", privacy, "CALL p", a text
  // that is no question, an empty one): every frame it sends for one, its
  // ack included, counts in its link's share, at most this many a minute
  // on a radio port (half its budget: VELMOD_RADIO_FRAMES_PER_MINUTE / 2)
  // and on APRS-IS. Past it such a message is not taken (nor
  // acknowledged): its sender's retry comes when there is room.
  std::size_t no_lookup_frames_radio = 6;
  std::size_t no_lookup_frames_network = 60;
};

class Listener {
 public:
  // station: the station's identity, the daemon's, read where it is used:
  // messages to its call are questions. view: what it asks of the world.
  Listener(const station_folder::StationIdentity& station, const DecisionView& view, ListenerLimits limits = {});

  // A packet heard on `link` at now (heard_wall: the same moment by the
  // wall clock, the request's time). Its ack and its answer go out on the
  // same link.
  Actions OnPacket(const aprs::Packet& packet, const LinkId& link, TimePoint now, WallTime heard_wall);
  // At start: the questions kept by the velmod before this one. Each that is
  // still waiting and younger than MaxAnswerAge is taken again (kept,
  // remembered, so that the sender's retry is a repeat, and scheduled);
  // the rest are said and settled.
  Actions Restore(const std::vector<KeptQuestion>& kept, TimePoint now, WallTime wall_now);
  // While the settings hold no valid station, no question is taken (nor
  // acknowledged); why says so in the log and on the page.
  void PauseTaking(const std::string& why) { paused_because_ = why; }
  void ResumeTaking() { paused_because_.clear(); }
  // The senders whose questions are neither acknowledged nor answered
  // (rcommand/blocked.txt); said once a sender an hour, counted always.
  void SetBlocked(SenderPatterns blocked) { blocked_ = std::move(blocked); }
  // The calls near the station's that askers most often send to by
  // mistake, by their base call (no SSID): the station's own (its other
  // SSIDs, the packet engine's call among them, and none) and the owner's.
  // A message for one is not answered; it is counted, and said once a call
  // an hour.
  void SetNearCalls(std::vector<std::string> base_calls) { near_calls_ = std::move(base_calls); }
  // No new questions.
  void Shutdown() { shut_down_ = true; }

  // Why questions are not taken now; empty while they are.
  const std::string& paused_because() const { return paused_because_; }
  std::size_t remembered() const { return memory_.size(); }

 private:
  // A message from source (heard directly or unwrapped from third-party
  // form, depth levels deep).
  void OnMessage(std::string_view source, std::string_view info, TimePoint now, int depth);
  void OnAckOrReject(const aprs::CallSign& sender, const aprs::AprsMessage& message);
  void OnBlocked(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now);
  // A numbered question taken before: acknowledged again unless the ack
  // went over this link lately, never answered again.
  void OnRepeat(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now);
  void Take(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now);
  // A question answered (or being answered) before the restart, heard less
  // than RepeatWindowTime ago: remembered, so that the sender's retry is a
  // repeat (acknowledged, not answered again), and kept as settled.
  void RememberSettled(const TakenQuestion& k, TimePoint now, WallTime wall_now);
  // Whether the queue takes one more question to look up.
  bool QueueHasRoom() const { return view_.QuestionsHeld() < limits_.max_queued; }
  // The share of the link being read for what is no lookup: whether
  // `frames` more fit now, and those sent counted.
  WindowBudget& ShareOf(const LinkId& link);
  bool ShareAllows(std::size_t frames, TimePoint now) { return frames == 0 || ShareOf(link_).Allows(frames, now); }
  void Spend(TimePoint now) {
    if (no_lookup_) ShareOf(link_).Spend(1, now);
  }
  void Reply(SendReply reply, TimePoint now) {
    Spend(now);
    Do(std::move(reply));
  }
  // sender counted and remembered as taken (by number, or by text).
  void Count(const aprs::CallSign& sender, const std::optional<std::string>& number, const std::string& heard,
             TimePoint now);
  void Acknowledge(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now);
  // "?" or "help": one message telling how to ask (velmod::HowToAskText).
  void AnswerHowToAsk(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now);
  // A message that cannot be a question (another robot's answer, a chat
  // line): acknowledged, and answered with how to ask at most once per
  // sender in UsageReplyWindow.
  void OnNoQuestion(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now);
  // A question past the sender's limit: acknowledged, so that its client
  // stops sending it, and answered once in the window with the limit and
  // when to ask again; not taken.
  void OverLimit(const aprs::CallSign& sender, const aprs::AprsMessage& message, const std::string& key,
                 TimePoint now);
  // Whether the message answers velmod's latest message to its sender
  // within MachineReplyTime: a program's.
  bool AnswersAtOnce(const aprs::CallSign& sender, TimePoint now) const;
  void Do(Action action) { out_.push_back(std::move(action)); }

  const station_folder::StationIdentity& station_;
  const DecisionView& view_;
  ListenerLimits limits_;
  RepeatMemory memory_;
  SenderLimit sender_limit_;
  QuestionId next_id_ = 1;
  // The packet being read: where it came, when it was heard, and what is
  // to be done about it (OnPacket returns it).
  LinkId link_{};
  WallTime heard_wall_{};
  Actions out_;
  // What each link sent for what is no lookup in the last minute; and
  // whether the message being read is one (its frames count there).
  std::map<LinkId, WindowBudget> no_lookup_shares_;
  bool no_lookup_ = false;
  bool shut_down_ = false;
  std::string paused_because_;
  SenderPatterns blocked_;
  // The blocked senders said in the last hour.
  OncePerWindow blocked_said_{std::chrono::hours(1)};
  std::vector<std::string> near_calls_;
  OncePerWindow near_call_said_{std::chrono::hours(1)};
  // A message for `addressee`, which is not the station's call: counted
  // when it is near it (near_calls_).
  void OnNearCall(const aprs::CallSign& sender, const aprs::CallSign& addressee, const aprs::AprsMessage& message,
                  TimePoint now);
  // The senders sent the usage reply for a message that cannot be a
  // question in the last UsageReplyWindow: another robot that answers
  // every message draws one answer in that time, not an endless exchange.
  OncePerWindow usage_replied_{UsageReplyWindow};
  // The senders told how to ask, at most HowToAskAnswersPerWindow times in
  // UsageReplyWindow.
  SenderLimit how_to_ask_told_{HowToAskAnswersPerWindow, UsageReplyWindow};
  // The senders told of their limit in the last sender window.
  OncePerWindow limit_told_;
};

}  // namespace velmod
