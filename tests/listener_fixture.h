// What velmod's decisions are tested with: a daemon that carries out what
// they return as velmod's does and records it, and a listener with its
// scheduler.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "aprs/aprs_message.h"
#include "velmod/answers/answer_numbers.h"
#include "velmod/air/answer_scheduler.h"
#include "velmod/questions/listener.h"

namespace testing_support {

using namespace aprs;
using namespace station_folder;
using namespace velmod;

inline CallSign Call(const std::string& text) { return *CallSign::Parse(text); }

struct FakeDaemon : DecisionView {
  std::vector<std::string> sent, started, reports, events;
  std::vector<NotTakenReason> not_taken;  // each question not taken, by why
  std::vector<std::string> sent_via, started_via;  // the link of each message and each lookup
  std::vector<int> ports;                          // the radio port of each message
  std::vector<std::string> done;                   // "keep", "send", "schedule" ...: the order carried out
  std::vector<std::string> acks_heard;             // "SENDER NUMBER" of each ack of an answer
  std::vector<std::string> privacy_asked;          // "SENDER NAMED" of each privacy request
  std::string last_asked_of;  // the call the last question looked up must be answered from
  // The questions being answered (looked up, their answer not out yet),
  // oldest first, one for each link; running: the oldest.
  std::deque<TakenQuestion> answering;
  std::optional<TakenQuestion> running;
  bool answer_writable = true;
  std::vector<std::string> kept, settled;  // "SENDER QUESTION" of each question kept, and each settled
  std::map<QuestionId, std::string> kept_by_id;
  // Why each link cannot send (none: it can), as the test sets it.
  std::map<LinkId, std::string> link_down;
  std::set<LinkId> gone;  // links velmod no longer has
  AnswerScheduler* scheduler = nullptr;
  std::set<std::string> former_calls;  // calls whose answers still await acks
  AnswerNumbers numbers;

  std::string WhyLinkCannotSend(const LinkId& link) const override {
    const auto down = link_down.find(link.OnPort(0));
    return down == link_down.end() ? "" : down->second;
  }
  bool HasLink(const LinkId& link) const override { return !gone.contains(link.OnPort(0)); }
  std::size_t QuestionsHeld() const override { return scheduler->waiting() + answering.size(); }
  bool AwaitsAcksTo(const aprs::CallSign& call) const override { return former_calls.contains(call.text()); }
  // When the test says velmod's latest message to each went out.
  std::map<std::string, TimePoint> latest_message;
  std::optional<TimePoint> LatestMessageTo(const aprs::CallSign& call) const override {
    const auto at = latest_message.find(call.text());
    return at == latest_message.end() ? std::nullopt : std::optional<TimePoint>(at->second);
  }
  base::Status CheckAnswerWritable() const override {
    if (!answer_writable) return base::Error("rcommand/velmod-answers.txt: cannot write: No space left on device");
    return base::Ok();
  }
  // The oldest question being answered, taken out.
  TakenQuestion TakeAnswering() {
    TakenQuestion taken = std::move(answering.front());
    answering.pop_front();
    running = answering.empty() ? std::nullopt : std::optional<TakenQuestion>(answering.front());
    return taken;
  }

  // As the daemon does: in order, what an action makes a decision return
  // ahead of the rest.
  void Carry(Actions actions, TimePoint now) {
    std::deque<Action> todo(actions.begin(), actions.end());
    while (!todo.empty()) {
      Action action = std::move(todo.front());
      todo.pop_front();
      Actions more = CarryOne(action, now);
      todo.insert(todo.begin(), more.begin(), more.end());
    }
  }

 private:
  Actions CarryOne(Action& action, TimePoint now) {
    if (auto* keep = std::get_if<KeepQuestion>(&action)) {
      done.push_back("keep");
      kept.push_back(keep->taken.sender.text() + " " + keep->taken.heard);
      kept_by_id[keep->taken.id] = kept.back();
    } else if (auto* settle = std::get_if<SettleQuestion>(&action)) {
      done.push_back("settle");
      settled.push_back(kept_by_id[settle->id]);
    } else if (auto* ack = std::get_if<SendAck>(&action)) {
      done.push_back("send");
      ports.push_back(ack->link.port);
      sent.push_back(aprs::AckMessage(ack->to.text(), ack->ack_id));
      sent_via.push_back(LinkName(ack->link.OnPort(0)));
    } else if (auto* reply = std::get_if<SendReply>(&action)) {
      // Numbered from the asker's sequence, as the daemon does.
      done.push_back("reply");
      ports.push_back(reply->link.port);
      const std::string number = std::to_string(numbers.Take(reply->to, 1));
      sent.push_back(FormatMessage(reply->to.text(), reply->text,
                                   number + (reply->reply_ack.empty() ? "" : "}" + reply->reply_ack)));
      sent_via.push_back(LinkName(reply->link.OnPort(0)));
    } else if (auto* schedule = std::get_if<ScheduleQuestion>(&action)) {
      done.push_back("schedule");
      return scheduler->Add(std::move(schedule->taken), now);
    } else if (auto* look = std::get_if<LookUp>(&action)) {
      return Start(look->taken);
    } else if (auto* ack = std::get_if<AnswerAcknowledged>(&action)) {
      acks_heard.push_back(ack->sender.text() + " " + ack->number);
    } else if (auto* privacy = std::get_if<RestrictPrivacy>(&action)) {
      privacy_asked.push_back(privacy->sender.text() + " " + privacy->named);
    } else if (auto* rej = std::get_if<AnswerRejected>(&action)) {
      acks_heard.push_back(rej->sender.text() + " rej" + rej->number);
    } else if (auto* event = std::get_if<QuestionEvent>(&action)) {
      if (event->kind == QuestionEventKind::NotTaken) not_taken.push_back(event->reason);
      if (event->kind != QuestionEventKind::Taken && event->kind != QuestionEventKind::Note) {
        events.push_back(event->sender_text() + " " + QuestionEventName(event->kind));
      }
      if (const auto line = LogLine(*event); !line.empty()) reports.push_back(line);
    }
    return {};
  }
  Actions Start(const TakenQuestion& taken) {
    done.push_back("start");
    last_asked_of = taken.asked_of.text();
    started_via.push_back(LinkName(taken.link.OnPort(0)));
    for (const auto& other : answering) EXPECT_FALSE(other.link == taken.link) << "two answers at once on one link";
    answering.push_back(taken);
    if (!running) running = taken;
    started.push_back(taken.sender.text() + " " + taken.key + (taken.form == station_folder::AnswerForm::Long ? " u" : ""));
    return scheduler->Started(taken);
  }
};

class ListenerTest : public ::testing::Test {
 protected:
  ListenerTest() { daemon.scheduler = &scheduler; }
  void HearOn(const LinkId& link, const std::string& source, const std::string& info, TimePoint at) {
    daemon.Carry(listener.OnPacket(aprs::Packet{source, "APRS", {}, info}, link, at, {}), at);
  }
  void Hear(const std::string& source, const std::string& info, TimePoint at) { HearOn(EngineLink(), source, info, at); }
  void FromAprsIs(const std::string& source, const std::string& info, TimePoint at) {
    HearOn(AprsIsLink, source, info, at);
  }
  // The oldest question being answered: its first copies went out, so
  // its link's next question is looked up.
  void Answered(TimePoint at) {
    ASSERT_TRUE(daemon.running) << "nothing is being answered";
    daemon.Carry(scheduler.Went(daemon.TakeAnswering(), at), at);
  }
  // Its answer could not go out: tried again later.
  void NotOut(TimePoint at) {
    ASSERT_TRUE(daemon.running) << "nothing is being answered";
    daemon.Carry(scheduler.NotOut(daemon.TakeAnswering(), "its answer could not go out: the link is down", at), at);
  }
  // Its lookup failed: not tried again.
  void LookupFailed(TimePoint at) {
    ASSERT_TRUE(daemon.running) << "nothing is being answered";
    daemon.Carry(scheduler.Failed(daemon.TakeAnswering(), "rcommand/qth.dat: cannot read: Input/output error", at), at);
  }
  void Tick(TimePoint at) { daemon.Carry(scheduler.OnTick(at), at); }
  void LinkBack(const LinkId& link, TimePoint at) { daemon.Carry(scheduler.LinkBack(link, at), at); }
  bool Reported(const std::string& part) const {
    return std::any_of(daemon.reports.begin(), daemon.reports.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }
  FakeDaemon daemon;
  ListenerLimits limits;
  StationIdentity station{Call("OZ9QTH"), {"APRS", {}}};
  AnswerScheduler scheduler{station, daemon};
  Listener listener{station, daemon, limits};
  TimePoint t0 = std::chrono::steady_clock::now();
};

}  // namespace testing_support
