// What velmod's decisions are tested with: actions that record what they
// are asked, and a listener with its scheduler.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "aprs/aprs_message.h"
#include "station_folder/request_writer.h"
#include "velmod/answer_scheduler.h"
#include "velmod/listener.h"

namespace testing_support {

using namespace aprs;
using namespace station_folder;
using namespace velmod;

struct FakeActions : ListenerActions {
  std::vector<std::string> sent, started, reports, events;
  std::vector<std::string> sent_via, started_via;  // the link of each ack and each velmo run
  std::vector<int> channels;                       // the radio port of each ack
  std::vector<std::string> acks_heard;             // "SENDER NUMBER" of each ack of an answer
  std::string last_asked_of;  // the call the last velmo started must answer from
  std::optional<TakenQuestion> running;
  int failing_starts = 0;     // this many StartVelmo calls fail first
  bool request_writable = true;
  bool keepable = true;
  std::vector<std::string> kept, settled;  // "SENDER QUESTION" of each question kept, and each settled
  // Why each link cannot send (empty: it can), as the test sets it.
  std::string link_down[ViaCount];
  std::string WhyLinkCannotSend(Via via) const override { return link_down[static_cast<int>(via)]; }
  base::Status SendMessage(Via via, int channel, const std::string& info) override {
    channels.push_back(channel);
    sent.push_back(info);
    sent_via.push_back(ViaName(via));
    return base::Ok();
  }
  base::Status CheckRequestWritable(const HeardQuestion&) override {
    if (!request_writable) return base::Error("rcommand/Rcommand.txt: cannot write: No space left on device");
    return base::Ok();
  }
  bool VelmoRunning() const override { return running.has_value(); }
  base::Status StartVelmo(const TakenQuestion& taken) override {
    last_asked_of = taken.asked_of.text();
    started_via.push_back(ViaName(taken.via));
    if (failing_starts > 0) {
      --failing_starts;
      return base::Error("cannot start ./velmo: No such file or directory");
    }
    EXPECT_FALSE(running) << "two velmos at once";
    running = taken;
    const auto& q = taken.question;
    started.push_back(q.sender + " " + q.key + (q.long_form ? " u" : ""));
    return base::Ok();
  }
  base::Status Keep(const TakenQuestion& taken) override {
    if (!keepable) return base::Error("cannot keep the acknowledged questions: rcommand: No space left on device");
    kept.push_back(taken.question.sender + " " + taken.question.heard);
    return base::Ok();
  }
  void Settled(const TakenQuestion& taken) override { settled.push_back(taken.question.sender + " " + taken.question.heard); }
  void Report(const std::string& line) override { reports.push_back(line); }
  void OnEvent(const QuestionEvent& event) override {
    if (event.kind != QuestionEventKind::Taken) events.push_back(event.sender + " " + QuestionEventName(event.kind));
    if (const auto line = LogLine(event); !line.empty()) reports.push_back(line);
  }
  void OnAcknowledged(const aprs::CallSign& sender, const std::string& number) override {
    acks_heard.push_back(sender.text() + " " + number);
  }
};

inline CallSign Call(const std::string& text) { return *CallSign::Parse(text); }

class ListenerTest : public ::testing::Test {
 protected:
  void Hear(const std::string& source, const std::string& info, TimePoint at) {
    listener.OnPacket(source, info, Via::Radio, at, "now");
  }
  void FromAprsIs(const std::string& source, const std::string& info, TimePoint at) {
    listener.OnPacket(source, info, Via::AprsIs, at, "now");
  }
  // Ends the running velmo, so the next question starts.
  void Ended(const VelmoEnding& ending, TimePoint at) {
    ASSERT_TRUE(actions.running) << "no velmo runs";
    auto taken = std::move(*actions.running);
    actions.running.reset();
    scheduler.OnVelmoEnded(std::move(taken), ending, at);
  }
  void Answered(TimePoint at) { Ended(VelmoEnding::Exited(0), at); }
  bool Reported(const std::string& part) const {
    return std::any_of(actions.reports.begin(), actions.reports.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  }
  FakeActions actions;
  ListenerLimits limits;
  StationIdentity station{"OZ9QTH", {"APRS", {}}, "APRS"};
  AnswerScheduler scheduler{station, actions, limits.max_queued};
  Listener listener{station, actions, scheduler, limits};
  TimePoint t0 = std::chrono::steady_clock::now();
};

}  // namespace testing_support
