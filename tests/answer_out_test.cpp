// The answer half as a decision: the order of what it returns is what
// keeps an answer exactly once across a crash (marked answering before any
// copy can go; the parts of one answer out only once all are in and kept),
// and what it returns when a link is gone, an ack comes, or a log line is
// owed from before a restart.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "station_folder/request_log.h"
#include "velmod/answer_out.h"
#include "velmod/kept_questions.h"

namespace {

using namespace velmod;
using namespace std::chrono_literals;

struct LinksView : DecisionView {
  std::set<LinkId> down, gone;
  std::string WhyLinkCannotSend(const LinkId& link) const override {
    return down.contains(link) || gone.contains(link) ? "the link is down" : "";
  }
  bool HasLink(const LinkId& link) const override { return !gone.contains(link); }
  bool VelmoRunning() const override { return false; }
  std::size_t QuestionsHeld() const override { return 0; }
  base::Status CheckRequestWritable(const TakenQuestion&) const override { return base::Ok(); }
  bool AwaitsAcksTo(const aprs::CallSign&) const override { return false; }
};

// What the actions are, in order: "mark", "send 1", "keep", "drop 1",
// "log", "wake" and events by their kind's name.
std::vector<std::string> Kinds(const Actions& actions) {
  std::vector<std::string> kinds;
  for (const auto& action : actions) {
    if (std::holds_alternative<MarkAnswering>(action)) kinds.push_back("mark");
    if (const auto* send = std::get_if<SendFrame>(&action)) kinds.push_back("send " + send->frame.number);
    if (std::holds_alternative<KeepAnswers>(action)) kinds.push_back("keep");
    if (const auto* drop = std::get_if<DropWaiting>(&action)) kinds.push_back("drop " + drop->number);
    if (std::holds_alternative<LogAnswer>(action)) kinds.push_back("log");
    if (const auto* event = std::get_if<QuestionEvent>(&action); event && event->kind != QuestionEventKind::Note) {
      kinds.push_back(QuestionEventName(event->kind));
    }
  }
  return kinds;
}

class AnswerOutTest : public ::testing::Test {
 protected:
  AnswerCopy Part(const std::string& number, const std::string& text, int parts) {
    return {EngineLink().OnPort(0), aprs::Packet{"OZ9QTH", "APRS", {}, ":OZ1ABC   :" + text + "{" + number}, taken.sender,
            number, parts, text};
  }
  LinksView view;
  AnswerOut out{view, 2, 60s};
  TakenQuestion taken = [] {
    const auto call = [](const char* text) { return *aprs::CallSign::Parse(text); };
    TakenQuestion question{7, call("OZ1ABC"), "oz7xyz", "OZ7XYZ", station_folder::AnswerForm::Short, call("OZ9QTH"),
                           EngineLink().OnPort(0)};
    return question;
  }();
  TimePoint t0{};
  WallTime wall{std::chrono::sys_days{std::chrono::January / 4 / 2027}};
};

TEST_F(AnswerOutTest, AnAnswerIsMarkedFirstAndItsPartsGoOnlyOnceAllAreIn) {
  EXPECT_EQ(Kinds(out.PassOn(taken, Part("1", "1/2 Ole Hansen", 2), true, t0, wall)), (std::vector<std::string>{"mark"}));
  // The first part waits for the second: a velmod that dies between them
  // leaves the whole answer, and its log line, to the next.
  const auto kept = out.KeepIfChanged();
  ASSERT_EQ(Kinds(kept), (std::vector<std::string>{"keep"}));
  EXPECT_NE(std::get<KeepAnswers>(kept[0]).text.find(" OZ1ABC Ole Hansen\n"), std::string::npos)
      << "the log line owed, of the parts in so far";
  EXPECT_EQ(Kinds(out.PassOn(taken, Part("2", "2/2 Aarhus", 2), false, t0, wall)),
            (std::vector<std::string>{"send 1", "send 2"}));
  EXPECT_TRUE(out.LogOwed());
  // velmo logged it: nothing is owed any more.
  EXPECT_EQ(Kinds(out.RunEnded(t0 + 10s)), (std::vector<std::string>{"keep"}));
  EXPECT_FALSE(out.LogOwed());
}

TEST_F(AnswerOutTest, AnAckDropsWhatWaitsAndDeliversThePart) {
  (void)out.PassOn(taken, Part("1", "Ole Hansen", 1), true, t0, wall);
  const auto acked = out.Acknowledged(taken.sender, "1", t0 + 1s);
  EXPECT_EQ(Kinds(acked), (std::vector<std::string>{"drop 1", "answer delivered", "keep"}));
  EXPECT_EQ(out.delivery().awaited(), 0u);
  // An ack of what was never sent drops nothing the outbox holds and says nothing.
  EXPECT_EQ(Kinds(out.Acknowledged(taken.sender, "9", t0 + 2s)), (std::vector<std::string>{"drop 9"}));
}

TEST_F(AnswerOutTest, APartWhoseLinkIsDownWaitsAndOneWhoseLinkIsGoneIsGivenUp) {
  (void)out.PassOn(taken, Part("1", "Ole Hansen", 1), true, t0, wall);
  (void)out.Sent({FrameKind::Answer, taken.link, Part("1", "Ole Hansen", 1).packet, taken.sender, "1", t0}, t0, wall);
  view.down.insert(taken.link);
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 40s, wall + 40s)), (std::vector<std::string>{}));
  EXPECT_EQ(out.delivery().awaited(), 1u);
  view.gone.insert(taken.link);
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 200s, wall + 200s)), (std::vector<std::string>{"answer not confirmed", "keep"}));
  EXPECT_EQ(out.delivery().awaited(), 0u);
}

TEST_F(AnswerOutTest, ALineOwedFromBeforeARestartIsWrittenOnlyWhenItsVelmoDidNot) {
  const std::string kept = "owed " + UtcText(wall + 60s) + " OZ1ABC Ole Hansen, Aarhus\n";
  struct Case {
    std::optional<std::string> last_logged;
    std::vector<std::string> done;
  };
  const Case cases[] = {
      {std::nullopt, {"log", "keep"}},
      {station_folder::RequestLogLine("04-01-27", "08:00:00", "OZ2XYZ", "Not in the list."), {"log", "keep"}},
      {station_folder::RequestLogLine("04-01-27", "08:00:00", "OZ1ABC", "Ole Hansen, Aarhus"), {"keep"}},
  };
  for (const auto& c : cases) {
    AnswerOut restarted{view, 2, 60s};
    const auto loaded = restarted.Load(kept, t0, wall);
    EXPECT_TRUE(restarted.LogOwed());
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(),
                            [](const Action& a) { return std::holds_alternative<WakeForOwedLine>(a); }));
    EXPECT_EQ(Kinds(restarted.OwedLineDue(c.last_logged)), c.done) << c.last_logged.value_or("(no log)");
    EXPECT_FALSE(restarted.LogOwed());
  }
}

}  // namespace
