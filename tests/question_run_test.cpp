#include <gtest/gtest.h>

#include <algorithm>

#include "tests/question_run_fixture.h"

namespace {

using namespace velmo;
using namespace testing_support;

TEST_F(QuestionRunTest, AnswersAQuestionInOrder) {
  QuestionRun& r = Start();
  EXPECT_EQ(events, Events{"timer1 10000"});
  r.OnStartDelayElapsed();
  ASSERT_EQ(link.sends.size(), 1u);
  const std::string send = link.sends[0];
  const Events first_pass = {"timer1 10000", "list OZ1ABC", "list where is OZ7XYZ", "list ", "list u",
                             "list 14:41", "start poll OZ9QTH VELMO", "list OZ7XYZ - Jens Hansen -  -  Odense C",
                             "send " + send, "timer1 0", "timer2 5000"};
  EXPECT_EQ(events, first_pass);
  EXPECT_EQ(r.phase(), RunPhase::WaitingToResend);
  EXPECT_TRUE(Log().empty());

  r.OnResendDelayElapsed();
  EXPECT_EQ(link.sends, (std::vector<std::string>{send, send}));
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(host.ended, ExitCompleted);
  EXPECT_EQ(Log(), "16-12-2026-14:41:25 OZ1ABC   OZ7XYZ - Jens Hansen -  -  Odense C\r\n");
  // Closed before the log is written, and the process ends last.
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
            (Events{"timer2 0", "send " + send, "close", "end 0"}));
}

TEST_F(QuestionRunTest, ReplyMessageFormAndNumberRange) {
  std::set<std::string> numbers;
  for (std::uint64_t seed = 0; seed < 400; ++seed) {
    clock.seed = seed;
    link.sends.clear();
    Start().OnStartDelayElapsed();
    const std::string prefix = "APRS,WIDE2-2 :OZ1ABC   :OZ7XYZ - Jens Hansen -  -  Odense C{";
    ASSERT_EQ(link.sends.at(0).rfind(prefix, 0), 0u) << link.sends[0];
    const std::string rest = link.sends[0].substr(prefix.size());
    const std::string number = rest.substr(0, rest.find(' '));
    const int n = std::stoi(number);
    ASSERT_TRUE(n >= 1 && n <= 20 && std::to_string(n) == number) << number;
    EXPECT_NE(rest.find("kind=86 len=" + std::to_string(prefix.size() - 13 + number.size()) + " port=0"),
              std::string::npos) << rest;
    numbers.insert(number);
  }
  EXPECT_EQ(numbers.size(), 20u) << "every number from 1 to 20 is drawn";
}

TEST_F(QuestionRunTest, TheExtraDigipeaterExtendsTheAddressOfBothSends) {
  WriteFile(root.request(), "OZ1ABC\r\nq\r\nWIDE1-1\r\n");
  QuestionRun& r = Start();
  r.OnStartDelayElapsed();
  r.OnResendDelayElapsed();
  ASSERT_EQ(link.sends.size(), 2u);
  EXPECT_EQ(link.sends[0].rfind("APRS,WIDE2-2,WIDE1-1 :OZ1ABC   :OZ7XYZ-Jens-Odense C{", 0), 0u) << link.sends[0];
  EXPECT_EQ(link.sends[0], link.sends[1]);
  EXPECT_EQ(ReadFile(root.settings()), "OZ9QTH\r\nAPRS,WIDE2-2\r\nOZ1OWN\r\n");
}

// An unreachable engine is shown and the run goes on to the end (the lookup,
// the window, the link closed once), but nothing went out: it ends with
// ExitNotSent and the log, which holds answered questions only, is untouched.
TEST_F(QuestionRunTest, EngineFailureIsShownTheRunGoesOnAndNothingIsLogged) {
  link.start_poll_result = 0;
  QuestionRun& r = Start("nobody");
  // A window keeps dispatching timer ticks while the box waits.
  ui.during_failure_box = [&] { r.OnStartDelayElapsed(); };
  r.OnStartDelayElapsed();
  r.OnResendDelayElapsed();
  EXPECT_EQ(std::count(events.begin(), events.end(), "start poll OZ9QTH VELMO"), 1) << "first pass ran twice";
  const auto box = std::find(events.begin(), events.end(), "failure box");
  ASSERT_NE(box, events.end());
  EXPECT_EQ(*std::next(box), "failure box dismissed");
  EXPECT_EQ(link.sends.size(), 2u);
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(host.ended, ExitNotSent);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.rfind("list Not", 0) == 0; }), 0);
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.rfind("error", 0) == 0; }), 0)
      << "the failure box said it once";
}

// Registered, but the engine took neither send (it went away): said,
// ExitNotSent, nothing logged. One send that got there is an answer.
TEST_F(QuestionRunTest, AnAnswerThatNeverReachedTheEngineIsNotLogged) {
  const struct {
    std::vector<std::int16_t> sends;
    int status;
    bool logged;
  } cases[] = {{{0, 0}, ExitNotSent, false}, {{1, 0}, ExitCompleted, true}, {{0, 1}, ExitCompleted, true}};
  for (const auto& c : cases) {
    WriteFile(root.log(), "");
    link.sends.clear();
    link.put_data_results = c.sends;
    host.ended.reset();
    QuestionRun& r = Start();
    r.OnStartDelayElapsed();
    r.OnResendDelayElapsed();
    EXPECT_EQ(host.ended, c.status);
    EXPECT_EQ(!Log().empty(), c.logged);
    if (!c.logged) {
      EXPECT_NE(std::find(events.begin(), events.end(),
                          "error the answer did not reach the packet engine; the request is not logged"),
                events.end());
    }
  }
}

// Under velmod the question was asked of a call sign: a run whose settings
// now name another station stops, with nothing sent or logged.
TEST_F(QuestionRunTest, AnsweredOnlyFromTheCallItWasAskedOf) {
  asked_of = "OZ9QTH";
  Start().OnStartDelayElapsed();
  EXPECT_EQ(link.sends.size(), 1u) << "the settings name OZ9QTH";
  link.sends.clear();
  asked_of = "OZ9ABC";
  Start().OnStartDelayElapsed();
  EXPECT_TRUE(link.sends.empty());
  EXPECT_EQ(host.ended, ExitFileProblem);
  EXPECT_EQ(events.back(), "end 1");
  EXPECT_NE(std::find_if(events.begin(), events.end(),
                         [](const std::string& e) {
                           return e.find("line 1 is OZ9QTH, but the question was asked of OZ9ABC") != std::string::npos;
                         }),
            events.end());
  EXPECT_TRUE(Log().empty());
}

// The answer goes on the air in UTF-8, as APRS clients show it, or in
// windows-1252 when the station says so; the window and the log keep
// windows-1252 either way.
TEST_F(QuestionRunTest, TheAnswerGoesOnTheAirInUtf8OrWindows1252AsSet) {
  qthfile::StationRecord r;
  r.set_field(qthfile::StationField::Name, "\xC5se \xC6r\xF8");  // Åse Ærø
  r.set_field(qthfile::StationField::Town, "\xC5rhus C");
  r.set_field(qthfile::StationField::CallSign, "OZ1AE");
  WriteFile(root.stations(), std::string(r.bytes().data(), qthfile::StationRecordSize));
  const struct {
    AirText air_text;
    std::string on_the_air;
  } cases[] = {{AirText::Utf8, "\xC3\x85se \xC3\x86r\xC3\xB8"},
               {AirText::Windows1252, "\xC5se \xC6r\xF8"},
               {AirText::Ascii, "Ase AEro"}};
  for (const auto& c : cases) {
    WriteFile(root.log(), "");
    events.clear();
    link.sends.clear();
    air_text = c.air_text;
    QuestionRun& r2 = Start("oz1ae");
    r2.OnStartDelayElapsed();
    r2.OnResendDelayElapsed();
    ASSERT_EQ(link.sends.size(), 2u);
    EXPECT_NE(link.sends[0].find(":OZ1ABC   :OZ1AE - " + c.on_the_air + " - "), std::string::npos) << link.sends[0];
    EXPECT_EQ(link.sends[0], link.sends[1]);
    EXPECT_NE(std::find(events.begin(), events.end(), "list OZ1AE - \xC5se \xC6r\xF8 -  -  \xC5rhus C"), events.end())
        << "the window shows windows-1252, as before";
    EXPECT_EQ(Log(), "16-12-2026-14:41:25 OZ1ABC   OZ1AE - \xC5se \xC6r\xF8 -  -  \xC5rhus C\r\n")
        << "the log is unchanged";
  }
}

// A long answer goes out as numbered parts, in order, in each of the two
// sends; the log keeps the one answer whole, as one line.
TEST_F(QuestionRunTest, ALongAnswerGoesOutInPartsBothTimesAndIsLoggedOnce) {
  qthfile::StationRecord r;
  r.set_field(qthfile::StationField::Name, "Jens Peter Hansen-Sorensen");
  r.set_field(qthfile::StationField::Address, "Lyngbyvej 120, 3. th. c/o Nielsen");
  r.set_field(qthfile::StationField::Postcode, "2100");
  r.set_field(qthfile::StationField::Town, "Kobenhavn Oesterbro");
  r.set_field(qthfile::StationField::CallSign, "OZ7XYZ");
  WriteFile(root.stations(), std::string(r.bytes().data(), qthfile::StationRecordSize));
  WriteFile(root.request(), "OZ1ABC\r\nq\r\n\r\nu\r\n");
  message_number = 99;  // handed over by velmod: the parts count on, wrapping at 99
  reply_ack = "AB";     // the question came as "{AB}"
  QuestionRun& run = Start();
  run.OnStartDelayElapsed();
  run.OnResendDelayElapsed();
  const std::string to = "APRS,WIDE2-2 :OZ1ABC   :";
  const std::string first = to + "1/2 OZ7XYZ - Jens Peter Hansen-Sorensen - Lyngbyvej 120, 3. th. c/o{99}AB";
  const std::string second = to + "2/2 Nielsen - 2100 Kobenhavn Oesterbro{1}AB";
  ASSERT_EQ(link.sends.size(), 4u);
  EXPECT_EQ(link.sends[0].substr(0, first.size() + 1), first + " ");
  EXPECT_EQ(link.sends[1].substr(0, second.size() + 1), second + " ");
  EXPECT_EQ(link.sends[2], link.sends[0]);
  EXPECT_EQ(link.sends[3], link.sends[1]);
  EXPECT_EQ(Log(), "16-12-2026-14:41:25 OZ1ABC   OZ7XYZ - Jens Peter Hansen-Sorensen - Lyngbyvej 120, 3. th. "
                   "c/o Nielsen - 2100 Kobenhavn Oesterbro\r\n");
}

TEST_F(QuestionRunTest, ClosingWhileWaitingToStartSendsNothing) {
  std::filesystem::remove(root.settings());  // nothing may be read
  QuestionRun& r = Start();
  r.Close(143);
  EXPECT_EQ(events, (Events{"timer1 10000", "timer1 0", "timer2 0", "close", "end 143"}));
  r.OnStartDelayElapsed();  // a late tick does nothing
  EXPECT_EQ(link.closes, 1);
  EXPECT_FALSE(testing_support::Exists(root.log()));
}

// SIGTERM, SIGINT or SIGHUP while the failure box waits for OK (the front
// end takes the box down): the run ends with the signal's status once the
// pass is back, before anything is sent or logged.
TEST_F(QuestionRunTest, ASignalWhileTheFailureBoxWaitsEndsTheRunBeforeItSends) {
  link.start_poll_result = 0;
  QuestionRun& r = Start();
  ui.during_failure_box = [&] { r.Close(143); };
  r.OnStartDelayElapsed();
  EXPECT_TRUE(link.sends.empty());
  EXPECT_EQ(host.ended, 143);
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(events.back(), "end 143");
  r.OnResendDelayElapsed();  // no late tick sends either
  EXPECT_TRUE(link.sends.empty());
  EXPECT_FALSE(testing_support::Exists(root.log()));
}

TEST_F(QuestionRunTest, ClosingWhileWaitingToResendSendsOnce) {
  QuestionRun& r = Start();
  r.OnStartDelayElapsed();
  r.Close(130);
  r.OnResendDelayElapsed();
  EXPECT_EQ(link.sends.size(), 1u);
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(host.ended, 130);
  EXPECT_FALSE(testing_support::Exists(root.log()));
}

}  // namespace
