// The answer half as a decision: the order of what it returns is what
// keeps an answer exactly once across a crash (marked answering, its parts
// and its log line kept before any copy can go; the line once every first
// copy went out, noted before it is appended), when each second copy
// goes, and what it returns when a link is gone, an ack comes, or a line
// was owed before a restart.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "velmod/answers/answer_out.h"
#include "velmod/questions/kept_questions.h"

namespace {

using namespace velmod;
using namespace std::chrono_literals;

struct LinksView : DecisionView {
  std::set<LinkId> down, gone;
  std::string WhyLinkCannotSend(const LinkId& link) const override {
    return down.contains(link) || gone.contains(link) ? "the link is down" : "";
  }
  bool HasLink(const LinkId& link) const override { return !gone.contains(link); }
  std::size_t QuestionsHeld() const override { return 0; }
  base::Status CheckAnswerWritable() const override { return base::Ok(); }
  bool AwaitsAcksTo(const aprs::CallSign&) const override { return false; }
};

// What the actions are, in order: "mark", "send 1", "keep", "drop 1",
// "log", "went", "settle" and events by their kind's name.
std::vector<std::string> Kinds(const Actions& actions) {
  std::vector<std::string> kinds;
  for (const auto& action : actions) {
    if (std::holds_alternative<MarkAnswering>(action)) kinds.push_back("mark");
    if (const auto* send = std::get_if<SendFrame>(&action)) kinds.push_back("send " + send->frame.number);
    if (std::holds_alternative<KeepAnswers>(action)) kinds.push_back("keep");
    if (const auto* drop = std::get_if<DropWaiting>(&action)) kinds.push_back("drop " + drop->number);
    if (std::holds_alternative<LogAnswer>(action)) kinds.push_back("log");
    if (std::holds_alternative<AnswerWent>(action)) kinds.push_back("went");
    if (std::holds_alternative<SettleQuestion>(action)) kinds.push_back("settle");
    if (const auto* event = std::get_if<QuestionEvent>(&action); event && event->kind != QuestionEventKind::Note) {
      kinds.push_back(QuestionEventName(event->kind));
    }
  }
  return kinds;
}

template <class Action>
const Action& Find(const Actions& actions) {
  for (const auto& action : actions) {
    if (const auto* found = std::get_if<Action>(&action)) return *found;
  }
  ADD_FAILURE() << "no such action";
  static const Action none{};
  return none;
}

class AnswerOutTest : public ::testing::Test {
 protected:
  AnswerCopy Part(const std::string& number, const std::string& text, const LinkId& link = EngineLink().OnPort(0)) {
    return {link, aprs::Packet{"OZ9QTH", "APRS", {}, ":OZ1ABC   :" + text + "{" + number}, taken.sender, number};
  }
  OutgoingFrame Frame(const AnswerCopy& copy, FrameKind kind = FrameKind::Answer) {
    return {kind, copy.link, copy.packet, copy.to, copy.number, t0};
  }
  std::string KeptText() { return std::get<KeepAnswers>(out.KeepIfChanged().at(0)).text; }
  LinksView view;
  AnswerOut out{view, 2};
  TakenQuestion taken = [] {
    const auto call = [](const char* text) { return *aprs::CallSign::Parse(text); };
    TakenQuestion question{7, call("OZ1ABC"), "oz7xyz", "OZ7XYZ", station_folder::AnswerForm::Short, call("OZ9QTH"),
                           EngineLink().OnPort(0)};
    return question;
  }();
  TimePoint t0{};
  WallTime wall{std::chrono::sys_days{std::chrono::January / 4 / 2027}};
};

TEST_F(AnswerOutTest, AnAnswerIsMarkedAndKeptBeforeAnyCopyAndLoggedOnceItsFirstCopiesWent) {
  const auto part1 = Part("1", "1/2 Ole Hansen"), part2 = Part("2", "2/2 Aarhus");
  EXPECT_EQ(Kinds(out.Answer(taken, {part1, part2}, "Ole Hansen Aarhus", t0, wall)),
            (std::vector<std::string>{"mark", "send 1", "send 2"}));
  // Kept after the turn, before the outbox lets a copy out: a velmod that
  // dies now leaves both parts and the line to the next.
  const std::string kept = KeptText();
  EXPECT_NE(kept.find("unsent "), std::string::npos) << kept;
  EXPECT_NE(kept.find("\nlog OZ1ABC 1,2 - Ole Hansen Aarhus\n"), std::string::npos) << kept;
  EXPECT_EQ(Kinds(out.Sent(Frame(part1), t0, wall)), (std::vector<std::string>{})) << "its second part not out yet";
  const auto went = out.Sent(Frame(part2), t0 + 3s, wall + 3s);
  EXPECT_EQ(Kinds(went), (std::vector<std::string>{"log", "went"}));
  const LogAnswer log = Find<LogAnswer>(went);
  EXPECT_EQ(log.reply, "Ole Hansen Aarhus");
  EXPECT_FALSE(log.unless_log_grew_from);
  // Noted with the log's length before it is appended, dropped after.
  EXPECT_NE(out.LogLineBegins(log.key, 120).text.find("\nlog OZ1ABC 1,2 120 Ole Hansen Aarhus\n"), std::string::npos);
  EXPECT_TRUE(out.LogLinePending());
  const auto ended = out.LogLineEnded(log.key, AnswerOut::Logged::Now);
  EXPECT_EQ(Kinds(ended), (std::vector<std::string>{"answered", "settle", "keep"}));
  EXPECT_EQ(std::get<KeepAnswers>(ended.back()).text.find("\nlog "), std::string::npos);
  EXPECT_FALSE(out.LogLinePending());
}

// The second copy of each part goes 5 s after its first went out on the
// radio, 31 s after it on APRS-IS, and not at all once the asker has it.
TEST_F(AnswerOutTest, EachSecondCopyGoesItsDelayAfterTheFirstUnlessAcknowledged) {
  struct Case {
    LinkId link;
    std::chrono::seconds delay;
  };
  for (const auto& c : {Case{EngineLink().OnPort(0), 5s}, Case{AprsIsLink, 31s}}) {
    AnswerOut answers{view, 2};
    taken.link = c.link;
    const auto part = Part("1", "Ole Hansen", c.link);
    (void)answers.Answer(taken, {part}, "Ole Hansen", t0, wall);
    (void)answers.Sent(Frame(part), t0 + 1s, wall + 1s);
    EXPECT_EQ(Kinds(answers.CopiesDue(t0 + c.delay, wall)), (std::vector<std::string>{})) << LinkName(c.link);
    EXPECT_EQ(Kinds(answers.CopiesDue(t0 + 1s + c.delay, wall)), (std::vector<std::string>{"send 1"})) << LinkName(c.link);
    EXPECT_EQ(answers.held(), 0u);

    AnswerOut acked{view, 2};
    (void)acked.Answer(taken, {part}, "Ole Hansen", t0, wall);
    (void)acked.Sent(Frame(part), t0, wall);
    EXPECT_EQ(Kinds(acked.Acknowledged(taken.sender, "1", t0 + 1s)),
              (std::vector<std::string>{"drop 1", "answer delivered", "keep"}));
    EXPECT_EQ(acked.held(), 0u) << "its second copy not needed";
    EXPECT_EQ(Kinds(acked.CopiesDue(t0 + 10min, wall + 10min)), (std::vector<std::string>{}));
  }
}

// A first copy its link took back (the link went) leaves the link free for
// the next answer; the line waits until the part went out when the link
// came back.
TEST_F(AnswerOutTest, AFirstCopyNotSentFreesTheLinkAndItsLineWaitsForIt) {
  const auto part = Part("1", "Ole Hansen");
  (void)out.Answer(taken, {part}, "Ole Hansen", t0, wall);
  EXPECT_EQ(Kinds(out.NotSent(Frame(part), "the link was lost", t0)), (std::vector<std::string>{"message not sent", "went"}));
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 5s, wall + 5s)), (std::vector<std::string>{"send 1", "keep"})) << "due again shortly";
  EXPECT_EQ(Kinds(out.Sent(Frame(part, FrameKind::Resend), t0 + 6s, wall + 6s)), (std::vector<std::string>{"log"}));
}

// A first copy dropped from a full radio queue lost its turn: the link is
// free, and the line waits for the resend that goes in its place; an
// answer none of whose copies ever went has no line.
TEST_F(AnswerOutTest, AFirstCopyDroppedWaitsForItsResendAndOneNeverOutHasNoLine) {
  const auto part = Part("1", "Ole Hansen");
  (void)out.Answer(taken, {part}, "Ole Hansen", t0, wall);
  EXPECT_EQ(Kinds(out.Dropped(Frame(part), "the queue is full", t0, wall)),
            (std::vector<std::string>{"message not sent", "went"}));
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 30s, wall + 30s)), (std::vector<std::string>{})) << "a resend's gap later";
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 31s, wall + 31s)), (std::vector<std::string>{"send 1", "keep"}));
  EXPECT_EQ(Kinds(out.Sent(Frame(part, FrameKind::Resend), t0 + 32s, wall + 32s)), (std::vector<std::string>{"log"}));

  AnswerOut never{view, 1};
  (void)never.Answer(taken, {part}, "Ole Hansen", t0, wall);
  (void)never.Dropped(Frame(part), "the queue is full", t0, wall);
  EXPECT_EQ(Kinds(never.CopiesDue(t0 + 31s, wall + 31s)), (std::vector<std::string>{"send 1", "keep"}));
  (void)never.Dropped(Frame(part, FrameKind::Resend), "the queue is full", t0 + 31s, wall + 31s);
  EXPECT_EQ(Kinds(never.CopiesDue(t0 + 10min, wall + 10min)),
            (std::vector<std::string>{"answer not confirmed", "given up, not answered", "settle", "keep"}));
  EXPECT_EQ(never.KeptText().find("\nlog "), std::string::npos) << "no line owed";
}

TEST_F(AnswerOutTest, APartWhoseLinkIsDownWaitsAndOneWhoseLinkIsGoneIsGivenUp) {
  const auto part = Part("1", "Ole Hansen");
  (void)out.Answer(taken, {part}, "Ole Hansen", t0, wall);
  (void)out.LogLineEnded(Find<LogAnswer>(out.Sent(Frame(part), t0, wall)).key, AnswerOut::Logged::Now);
  view.down.insert(taken.link);
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 40s, wall + 40s)), (std::vector<std::string>{"message not sent"}))
      << "its second copy refused: due again";
  EXPECT_EQ(out.delivery().awaited(), 1u);
  view.gone.insert(taken.link);
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 200s, wall + 200s)), (std::vector<std::string>{"answer not confirmed", "keep"}));
  EXPECT_EQ(out.delivery().awaited(), 0u);
}

// At a start: a line owed whose parts all went out is written; one whose
// part had not gone waits for it; one noted as being written is written
// only when the log is still the length noted.
TEST_F(AnswerOutTest, ALineOwedBeforeARestartIsWrittenOnce) {
  const auto part = [&](const char* word) {
    return std::string(word) + " " + UtcText(wall - 10s) + " 0 radio OZ9QTH APRS OZ1ABC 1 :OZ1ABC   :Ole{1\n";
  };
  struct Case {
    std::string kept;
    std::vector<std::string> done;
    std::optional<std::uint64_t> unless;
  };
  const Case cases[] = {
      {part("part") + "log OZ1ABC 1 - Ole\n", {"log"}, std::nullopt},
      {part("unsent") + "log OZ1ABC 1 - Ole\n", {}, std::nullopt},
      {part("part") + "log OZ1ABC 1 120 Ole\n", {"log"}, 120},
      {"log OZ1ABC 1 - Ole\n", {"log"}, std::nullopt},  // acknowledged before the restart
  };
  for (const auto& c : cases) {
    AnswerOut restarted{view, 2};
    const auto loaded = restarted.Load(c.kept, t0, wall);
    EXPECT_EQ(Kinds(loaded), c.done) << c.kept;
    if (c.done.empty()) continue;
    const LogAnswer log = Find<LogAnswer>(loaded);
    EXPECT_EQ(log.asker, "OZ1ABC");
    EXPECT_EQ(log.reply, "Ole");
    EXPECT_EQ(log.unless_log_grew_from, c.unless) << c.kept;
    EXPECT_EQ(Kinds(restarted.LogLineEnded(log.key, AnswerOut::Logged::Before)), (std::vector<std::string>{"keep"}))
        << "no question to settle: the restart said it";
  }
}

// A line a velmo of the build before owed ("owed BY ASKER REPLY"): that
// velmo may still write it by BY, so nothing is answered until then, and
// then it is written only when the log's last line is not it; a restart
// meanwhile keeps it as it was.
TEST_F(AnswerOutTest, ALineAVelmoOwedBeforeTheUpgradeIsLookedForOnceItsVelmoHasEnded) {
  const std::string kept = "owed " + UtcText(wall + 40s) + " OZ1ABC Ole Hansen, Aarhus\n";
  const auto loaded = out.Load(kept, t0, wall);
  EXPECT_EQ(Kinds(loaded), (std::vector<std::string>{}));
  EXPECT_TRUE(out.VelmosLineOwed());
  EXPECT_TRUE(out.LogLinePending()) << "retention waits";
  EXPECT_NE(out.KeptText().find(kept), std::string::npos) << "kept as it was";
  EXPECT_EQ(out.NextDue(), t0 + 40s);
  EXPECT_EQ(Kinds(out.CopiesDue(t0 + 39s, wall + 39s)), (std::vector<std::string>{}));
  const auto due = out.CopiesDue(t0 + 40s, wall + 40s);
  ASSERT_EQ(Kinds(due), (std::vector<std::string>{"log"}));
  const LogAnswer log = Find<LogAnswer>(due);
  EXPECT_TRUE(log.unless_logged_last);
  EXPECT_EQ(log.reply, "Ole Hansen, Aarhus");
  (void)out.LogLineEnded(log.key, AnswerOut::Logged::Before);
  EXPECT_FALSE(out.VelmosLineOwed());
}

}  // namespace
