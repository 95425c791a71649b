// The five files velmod keeps in rcommand/, as the release before this
// build wrote them (tests/kept_files/): each is read back and written
// again byte for byte, so that an upgrade finds in them what it left.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "velmod/answers/answer_numbers.h"
#include "velmod/answers/answer_out.h"
#include "velmod/questions/kept_questions.h"
#include "velmod/positions/positions_file.h"
#include "velmod/page/status_board.h"

namespace {

using namespace velmod;

// 2027-01-04 22:00:00 UTC, the fixtures' "now".
const WallTime kNow = WallTime{} + std::chrono::seconds(1799100000);

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VELMO_SOURCE_DIR) + "/tests/kept_files/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct NoLinksDown : DecisionView {
  std::string WhyLinkCannotSend(const LinkId&) const override { return ""; }
  bool HasLink(const LinkId&) const override { return true; }
  std::size_t QuestionsHeld() const override { return 0; }
  base::Status CheckAnswerWritable() const override { return base::Ok(); }
  bool AwaitsAcksTo(const aprs::CallSign&) const override { return false; }
};

// What one kind of file reads back, said in a few words, and the file as
// the build writes it again.
struct ReadBack {
  std::string said;
  std::string written;
};

struct KeptFile {
  const char* name;
  std::function<ReadBack(const std::string&)> read;
  const char* said;  // what must be read from it
  const char* cut;   // what is read from it with its last line cut short
};

ReadBack Questions(const std::string& text) {
  const auto parsed = ParseKeptQuestions(text);
  if (!parsed) return {parsed.error().message(), ""};
  KeptQuestions kept;
  std::string said;
  QuestionId id = 0;
  for (const auto& question : *parsed) {
    said += question.question.sender.text() + "/" + question.question.key + "/" +
            std::to_string(static_cast<int>(question.state)) + " ";
    kept.Add(++id, question);
  }
  return {said, kept.Text()};
}

ReadBack Answers(const std::string& text) {
  const NoLinksDown view;
  AnswerOut out(view, 3);
  std::string notes;
  for (const auto& action : out.Load(text, TimePoint{}, kNow)) {
    const auto* event = std::get_if<QuestionEvent>(&action);
    if (event && event->detail.find("line ") != std::string::npos) notes += event->detail + " ";
  }
  return {notes + std::to_string(out.delivery().awaited()) + " awaited", out.KeptText()};
}

ReadBack Numbers(const std::string& text) {
  AnswerNumbers numbers;
  const auto damaged = numbers.Load(text);
  const auto next = numbers.Take(*aprs::CallSign::Parse("OZ1ABC-7"), 1);
  AnswerNumbers again;
  again.Load(text);
  return {(damaged.empty() ? "" : damaged.front() + " ") + std::to_string(numbers.size()) + " askers, next " +
              std::to_string(next),
          again.Text()};
}

ReadBack Positions(const std::string& text) {
  HeardPositions table;
  PositionsFileReader reader(table, kNow);
  LoadPositionsText(table, text, kNow, &reader);
  return {(reader.named().empty() ? "" : reader.named().front() + " ") + std::to_string(reader.read()) + " read, " +
              std::to_string(reader.dropped()) + " dropped",
          PositionsText(table)};
}

ReadBack History(const std::string& text) {
  StatusBoard board;
  const auto notes = board.Load(text, kNow);
  const auto snapshot = board.Snapshot(kNow, kNow);
  return {(notes.empty() ? "" : notes.front() + " ") + std::to_string(snapshot.events.size()) + " events",
          board.Serialize(kNow)};
}

const KeptFile kKeptFiles[] = {
    {"velmod-questions.txt", Questions, "OZ1ABC-7/oz7xyz/1 OZ2DEF/OZ2KB/0 OZ3GHI/oz1abc/2 ",
     "line 9 \"set\": no line end: the file was cut short"},
    {"velmod-answers.txt", Answers, "2 awaited",
     "velmod-answers.txt: line 4 \"log OZ1ABC-7 13,14 - OZ7XYZ-Jens Hansen-Od\": no line end: the file was cut short: "
     "skipped 2 awaited"},
    {"velmod-numbers.txt", Numbers, "3 askers, next 99",
     "line 4 \"OZ\": no line end: the file was cut short 2 askers, next 99"},
    {"velmod-positions.txt", Positions, "3 read, 0 dropped",
     "line 3 \"OZ1ABC 0 -0.001 4 1799099990 A\": no line end: the file was cut short 2 read, 1 dropped"},
    {"velmod-history.txt", History, "2 events",
     "line 16 \"event 1799099700 answered none APRS-IS?OZ2DEF?OZ2KB?OZ2KB-Ki\": no line end: the file was cut "
     "short: dropped 1 events"},
};

// Read as the release before wrote it, and written again to the byte.
TEST(KeptFiles, WhatTheReleaseBeforeWroteIsReadAndWrittenAgainToTheByte) {
  for (const auto& file : kKeptFiles) {
    SCOPED_TRACE(file.name);
    const std::string text = Fixture(file.name);
    ASSERT_FALSE(text.empty());
    const auto back = file.read(text);
    EXPECT_EQ(back.said, file.said);
    EXPECT_EQ(back.written, text);
  }
}

// A file cut short in its last line (velmod stopped while writing it):
// that line is named and not trusted, the lines before it are read.
TEST(KeptFiles, ALastLineCutShortIsNamedNotRead) {
  for (const auto& file : kKeptFiles) {
    SCOPED_TRACE(file.name);
    const std::string text = Fixture(file.name);
    EXPECT_EQ(file.read(text.substr(0, text.size() - 7)).said, file.cut);
  }
}

}  // namespace
