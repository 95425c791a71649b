/*
 * Checks the text velmod writes to its log, at two levels. VelmodLogLine turns a message into a
 * finished line, with the program's name in front, a newline behind and unprintable characters
 * replaced. LogLine makes the message itself from a QuestionEvent, choosing the wording by
 * subject, kind and frame. The expected strings are compared whole, so a changed word or space
 * fails a case.
 */
#include <gtest/gtest.h>

#include "velmod/core/question_event.h"
#include "velmod/daemon/velmod_log.h"

namespace {

// Heard text may hold anything; in the log it never makes a line of its own.
TEST(VelmodLog, OneLineWhateverTheTextHolds) {
  // The carriage return and the line feed become one question mark apiece, so the forged "velmod:
  // stopped" stays inside the line. Quotes pass unchanged.
  EXPECT_EQ(velmod_runtime::VelmodLogLine("copy of \"q\r\nvelmod: stopped\" from OZ1ABC"),
            "velmod: copy of \"q??velmod: stopped\" from OZ1ABC\n");
  // Byte D8 is not valid UTF-8 here and is read as Latin-1, giving C3 98. Delete and escape become
  // question marks, which leaves the rest of the terminal sequence as harmless "[2J".
  EXPECT_EQ(velmod_runtime::VelmodLogLine("\xD8z\x7F\x1B[2J"), "velmod: \xC3\x98z??[2J\n");
}

}  // namespace

// The log's line is made from the event's kind and fields in one place:
// each subject names what it is about as operators read (and grep) it.
namespace velmod {
namespace {

// The heard text "oz7xyz u" and the key "oz7xyz" differ on purpose: an expected line shows which
// of the two its subject prints.
QuestionEvent Event(QuestionEventKind kind, Subject subject, std::string detail = "") {
  QuestionEvent event{kind, aprs::CallSign::Parse("OZ1ABC-7"), "oz7xyz u", std::move(detail), TncLink(2), subject};
  event.key = "oz7xyz";
  event.number = "12";
  event.form = station_folder::AnswerForm::Long;
  return event;
}

TEST(VelmodLogLine, EachSubjectIsNamedFromTheEventsFields) {
  using K = QuestionEventKind;
  // The three NotSent events share subject and detail and differ in frame alone. The
  // acknowledgement keeps the frame an event starts with.
  auto ack = Event(K::NotSent, Subject::Frame, "not sent over TNC 2: the link was lost");
  auto beacon = ack;
  beacon.frame = FrameKind::Beacon;
  auto copy = ack;
  copy.frame = FrameKind::Answer;
  const struct {
    QuestionEvent event;
    std::string line;
  } cases[] = {
      {Event(K::Taken, Subject::Heard), "question heard from OZ1ABC-7 on TNC 2: oz7xyz (long form)"},
      {Event(K::GivenUp, Subject::Question, "out of attempts"), "question from OZ1ABC-7 oz7xyz given up: out of attempts"},
      {Event(K::NotTaken, Subject::QuestionOn, "the link is down"),
       "question from OZ1ABC-7 on TNC 2 not taken (not acknowledged): the link is down"},
      {Event(K::NotTaken, Subject::QuestionFor, "queue full"),
       "question from OZ1ABC-7 for oz7xyz not taken (not acknowledged): queue full"},
      {Event(K::GivenUp, Subject::KeptQuestion, "too old"),
       "kept question from OZ1ABC-7 \"oz7xyz u\" (heard on TNC 2) given up: too old"},
      {Event(K::Answered, Subject::Question), "question from OZ1ABC-7 oz7xyz answered: on the air, and in the request log"},
      {Event(K::Failed, Subject::Question, "rcommand/qth.dat: cannot read"),
       "question from OZ1ABC-7 oz7xyz not answered: rcommand/qth.dat: cannot read"},
      {Event(K::Repeat, Subject::Duplicate, "not answered again"),
       "duplicate from OZ1ABC-7 {12} on TNC 2: not answered again"},
      {Event(K::HowToAsk, Subject::HowToAsk), "\"oz7xyz u\" from OZ1ABC-7 on TNC 2: answered with how to ask"},
      {Event(K::HowToAsk, Subject::NoQuestion),
       "\"oz7xyz u\" (no question) from OZ1ABC-7 on TNC 2: answered with how to ask"},
      {Event(K::Delivered, Subject::AnswerPart, "{12} acknowledged"), "the answer {12} to OZ1ABC-7 delivered: {12} acknowledged"},
      {ack, "an acknowledgement (ack12) to OZ1ABC-7 not sent over TNC 2: the link was lost"},
      {copy, "a copy of the answer to OZ1ABC-7 not sent over TNC 2: the link was lost"},
      {beacon, "the beacon not sent over TNC 2: the link was lost"},
      {Event(K::NotSent, Subject::PositionReply, "not sent over TNC 2: down"),
       "where oz7xyz was heard, for OZ1ABC-7, not sent over TNC 2: down"},
      {Note("stopped"), "stopped"},
      {Event(K::Answered, Subject::None), ""},
  };
  // The last case, an answered event without a subject, expects an empty text.
  for (const auto& c : cases) EXPECT_EQ(LogLine(c.event), c.line);
}

}  // namespace
}  // namespace velmod
