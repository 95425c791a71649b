// The file of questions velmod acknowledged and has not answered yet: what
// it writes it reads back whole, and anything else (another program's file,
// a damaged line, a file cut short) is refused as a whole, saying where.
#include <gtest/gtest.h>

#include "tests/listener_fixture.h"
#include "velmod/questions/kept_questions.h"

namespace velmod {

// Shown as its line, should a comparison fail.
void PrintTo(const KeptQuestion& kept, std::ostream* out) {
  auto line = KeptLine(kept.question.id, kept);
  line.pop_back();
  *out << static_cast<int>(kept.state) << " " << line << " key " << kept.question.key
       << " form " << static_cast<int>(kept.question.form);
}

}  // namespace velmod

namespace {

using namespace velmod;
using testing_support::Call;

WallTime At(long long seconds) { return WallTime(std::chrono::seconds(seconds)); }

// A question as the file reads it back: what is asked read from its text.
KeptQuestion Kept(KeptQuestion::State state, WallTime heard, LinkId link, const char* sender,
                  std::optional<std::string> number, const char* asked_of, std::string text, std::string key,
                  station_folder::AnswerForm form) {
  TakenQuestion question{0, Call(sender), std::move(text), std::move(key), form, Call(asked_of), link, heard};
  question.number = std::move(number);
  return {state, std::move(question)};
}

const std::vector<KeptQuestion> kQuestions = {
    Kept(KeptQuestion::State::Waiting, At(1797465600), EngineLink(), "OZ1ABC-7", "12", "OZ9QTH", "oz7xyz u", "oz7xyz",
         station_folder::AnswerForm::Long),
    Kept(KeptQuestion::State::Answering, At(1797465661), AprsIsLink, "OZ2DEF", std::nullopt, "OZ9QTH-10",
         " two  spaces \xE6\xF8", "two", station_folder::AnswerForm::Short),
};

// The file as velmod appends to it: each change a line; what it reads back
// is what is kept at the end, with its state.
TEST(KeptQuestions, TheChangesAreReadBackAsWhatIsKept) {
  const KeptQuestion waiting = kQuestions[0];
  KeptQuestion answering = kQuestions[1];
  answering.state = KeptQuestion::State::Waiting;
  const std::string text = KeptFileHead() + KeptLine(1, waiting) + KeptLine(2, answering) +
                           ChangeLine("answering", 2) + KeptLine(3, waiting) + ChangeLine("settled", 3) +
                           KeptLine(4, waiting) + ChangeLine("answering", 4) + ChangeLine("waiting", 4);
  EXPECT_NE(text.find("\nkept 1 2026-12-17T00:00:00Z radio OZ1ABC-7 12 OZ9QTH oz7xyz u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nkept 2 2026-12-17T00:01:01Z APRS-IS OZ2DEF - OZ9QTH-10  two  spaces"), std::string::npos);
  const auto read = ParseKeptQuestions(text);
  ASSERT_TRUE(read.ok()) << read.error().message();
  KeptQuestion settled = waiting;
  settled.state = KeptQuestion::State::Settled;  // kept for the repeat window
  EXPECT_EQ(*read, (std::vector<KeptQuestion>{waiting, kQuestions[1], settled, waiting}));

  KeptQuestions kept;  // written anew: the same questions, one line each
  kept.Add(7, waiting);
  kept.Add(9, answering);
  EXPECT_TRUE(kept.MarkAnswering(9, true));
  EXPECT_EQ(*ParseKeptQuestions(kept.Text()), (std::vector<KeptQuestion>{waiting, kQuestions[1]}));
  EXPECT_TRUE(ParseKeptQuestions(KeptFileHead())->empty());
}

TEST(KeptQuestions, AnythingButAWholeFileOfOursIsRefusedSayingWhere) {
  const std::string head = KeptFileHead();
  const std::string good = head + KeptLine(1, kQuestions[0]);
  const struct {
    std::string text, says;
  } cases[] = {
      {"", "not velmod's file"},
      {"# velmod: questions per hour\n1 2\n", "not velmod's file"},
      {"velmod questions 1\nend 0\n", "not velmod's file"},
      {good.substr(0, good.size() - 5), "cut short"},
      {good + "settled 1", "cut short"},
      {good + "settled 2\n", "line 6 \"settled 2\": no question kept under that ID"},
      {good + "done 1\n", "no change velmod makes"},
      {good + "settled one\n", "the ID \"one\" is not a whole number"},
      {good + KeptLine(1, kQuestions[0]), "kept twice"},
      {head + "kept 1 2026-02-30T00:00:00Z radio OZ1ABC-7 12 OZ9QTH oz7xyz\n", "the time heard \"2026-02-30T00:00:00Z\" is no UTC time"},
      {head + "kept 1 2026-12-17T00:00:00Z air OZ1ABC-7 12 OZ9QTH oz7xyz\n", "the link \"air\" is no link"},
      {head + "kept 1 2026-12-17T00:00:00Z radio OZ1ABC-7/X 12 OZ9QTH oz7xyz\n", "the sender's call sign \"OZ1ABC-7/X\" is no call sign"},
      {head + "kept 1 2026-12-17T00:00:00Z radio OZ1ABC-7 123456 OZ9QTH oz7xyz\n", "no message number"},
      {head + "kept 1 2026-12-17T00:00:00Z radio OZ1ABC-7 12 OZ9QTH\n", "no question"},
  };
  for (const auto& c : cases) {
    const auto read = ParseKeptQuestions(c.text);
    ASSERT_FALSE(read.ok()) << c.text;
    EXPECT_NE(read.error().message().find(c.says), std::string::npos) << read.error().message();
  }
}

class RestoreTest : public testing_support::ListenerTest {
 protected:
  std::vector<std::string> Restore(const std::vector<KeptQuestion>& kept, WallTime wall_now) {
    daemon.Carry(listener.Restore(kept, t0, wall_now), t0);
    return daemon.started;
  }
};

// After a restart: a waiting question younger than the answer age limit is
// answered, and its sender's retry is a repeat (acknowledged, not answered
// again); an older one is given up, said; one whose answer was going out is
// not answered again.
TEST_F(RestoreTest, WaitingQuestionsAreAnsweredOnceTheRestSaid) {
  const WallTime now = At(1797465600) + std::chrono::minutes(5);
  std::vector<KeptQuestion> kept = kQuestions;
  kept.push_back(Kept(KeptQuestion::State::Waiting, now - std::chrono::minutes(11), EngineLink(), "OZ3GHI", "4", "OZ9QTH",
                      "oz2kb", "oz2kb", station_folder::AnswerForm::Short));
  EXPECT_EQ(Restore(kept, now), std::vector<std::string>{"OZ1ABC-7 oz7xyz u"});
  EXPECT_EQ(daemon.running->heard_wall, kQuestions[0].question.heard_wall) << "when it was heard, kept";
  EXPECT_EQ(daemon.running->number, "12");
  EXPECT_EQ(daemon.kept, (std::vector<std::string>{"OZ1ABC-7 oz7xyz u", "OZ2DEF  two  spaces \xE6\xF8"}))
      << "kept again under its new number; the one whose answer was going out as settled";
  EXPECT_EQ(daemon.settled, std::vector<std::string>{"OZ2DEF  two  spaces \xE6\xF8"});
  EXPECT_TRUE(daemon.sent.empty()) << "acknowledged before the restart already";
  EXPECT_EQ(daemon.events, (std::vector<std::string>{"OZ2DEF answered", "OZ3GHI given up, not answered"}));
  EXPECT_TRUE(Reported("its answer was going out when velmod stopped; not answered again"));
  EXPECT_TRUE(Reported("not answered within 10 min of being asked: velmod was stopped"));

  Hear("OZ1ABC-7", ":OZ9QTH   :oz7xyz u{12", t0 + std::chrono::seconds(40));
  EXPECT_EQ(daemon.sent, std::vector<std::string>{":OZ1ABC-7 :ack12"}) << "the sender's retry is acknowledged";
  Answered(t0 + std::chrono::seconds(41));
  EXPECT_EQ(daemon.started.size(), 1u) << "and not answered again";
}

// A question asked in UTF-8 is kept as it is looked up (windows-1252); the
// sender's retry after the restart, in UTF-8 again, is still a repeat.
TEST_F(RestoreTest, TheRetryOfAUtf8QuestionIsARepeatAfterTheRestart) {
  KeptQuestion kept = kQuestions[0];
  kept.question.heard = "oz7xyz \xE6";
  EXPECT_EQ(Restore({kept}, kept.question.heard_wall + std::chrono::minutes(1)).size(), 1u);
  Hear("OZ1ABC-7", ":OZ9QTH   :oz7xyz \xC3\xA6{12", t0 + std::chrono::seconds(40));
  EXPECT_EQ(daemon.sent, std::vector<std::string>{":OZ1ABC-7 :ack12"});
  Answered(t0 + std::chrono::seconds(41));
  EXPECT_EQ(daemon.started.size(), 1u) << "not answered again";
}

// A wall clock that went back makes a kept question look as if it came
// from the future: it is answered, not taken for an old one.
TEST_F(RestoreTest, AQuestionFromTheFutureIsAnswered) {
  std::vector<KeptQuestion> kept = {kQuestions[0]};
  EXPECT_EQ(Restore(kept, kept[0].question.heard_wall - std::chrono::hours(1)).size(), 1u);
}

}  // namespace
