// velmo's run against fakes of everything outside it: a front end, a host,
// an engine link and a clock that record what the run does to them, in
// order, and a station folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "velmo/exit_status.h"
#include "velmo/question_run.h"
#include "velmo/run_options.h"
#include "qthfile/station_record.h"
#include "tests/station_fixture.h"
#include "tests/temp_folder.h"


namespace testing_support {

using namespace velmo;

// Everything the run does to the outside world, in order.
using Events = std::vector<std::string>;

// The fakes write to one shared list, so a test can compare the order of calls across the front
// end, the host and the link.
struct FakeFrontEnd : FrontEnd {
  Events& events;
  // Runs between the two box events, as a tick or a signal would while the real box waits. Leave
  // it empty for a box that is simply dismissed.
  std::function<void()> during_failure_box;
  explicit FakeFrontEnd(Events& e) : events(e) {}
  void AddListEntry(const std::string& entry) override { events.push_back("list " + entry); }
  void ShowEngineFailure() override {
    events.push_back("failure box");
    if (during_failure_box) during_failure_box();
    events.push_back("failure box dismissed");
  }
  void ShowRunError(const std::string& message) override { events.push_back("error " + message); }
};

struct FakeHost : RunHost {
  Events& events;
  // Holds the last interval set for each timer, indexed by the value of RunTimer; 0 is a stopped
  // timer.
  int timers[2] = {0, 0};
  std::optional<int> ended;
  explicit FakeHost(Events& e) : events(e) {}
  void SetTimerInterval(RunTimer timer, int ms) override {
    timers[static_cast<int>(timer)] = ms;
    events.push_back(std::string(timer == RunTimer::StartDelay ? "timer1 " : "timer2 ") + std::to_string(ms));
  }
  // Unlike a real end of process this returns, so a test can go on to deliver late ticks and check
  // that nothing more happens.
  void EndProcess(int status) override {
    ended = status;
    events.push_back("end " + std::to_string(status));
  }
};

struct FakeLink : EngineLink {
  Events& events;
  // 1 lets the run go on as registered; 0 brings up the failure box.
  std::int16_t start_poll_result = 1;
  std::vector<std::int16_t> put_data_results;  // one per send, in order; 1 once they run out
  int closes = 0;
  std::vector<std::string> sends;
  explicit FakeLink(Events& e) : events(e) {}
  std::int16_t AGWStartPoll(const std::string& name, const std::string& app) override {
    events.push_back("start poll " + name + " " + app);
    return start_poll_result;
  }
  std::int16_t AGWPutData(const std::string& address, const std::string& data, std::int32_t kind,
                          std::int32_t length, std::int32_t port) override {
    const std::string send = address + " " + data + " kind=" + std::to_string(kind) + " len=" +
                             std::to_string(length) + " port=" + std::to_string(port);
    sends.push_back(send);
    events.push_back("send " + send);
    // The send is already stored, so its index is size minus one. With {0, 1} the first send gets
    // 0, the second 1, and a third falls past the list and gets 1. Clearing sends starts the list
    // again.
    return sends.size() <= put_data_results.size() ? put_data_results[sends.size() - 1] : 1;
  }
  void AGWClose() override {
    ++closes;
    events.push_back("close");
  }
};

// Date and time stand still so that log lines can be compared whole; a test changes the seed to
// draw other message numbers.
struct FakeClock : RunClock {
  std::uint64_t seed = 1;
  std::uint64_t Seed() override { return seed; }
  std::string DateText() override { return "16-12-2026"; }
  std::string TimeText() override { return "14:41:25"; }
};

class QuestionRunTest : public ::testing::Test {
 protected:
  // The request holds a comment line, the asking call, the question, an empty line for the extra
  // digipeater, u for the long form, and the time.
  QuestionRunTest() : fixture("; who asked\r\nOZ1ABC\r\nwhere is OZ7XYZ\r\n\r\nu\r\n14:41\r\n") {}

  // Set the option members below before calling this, since they are read here. A second call
  // destroys the earlier run, so a reference from the first must not be used again; events and
  // sends are kept until the test clears them.
  QuestionRun& Start(const std::string& key = "oz7xyz") {
    run.emplace(RunConfig{root, key, 10000, 5000, asked_of, air_text, short_form_only, message_number, reply_ack},
                ui, host, link, clock);
    run->Start();
    return *run;
  }
  std::string Log() { return ReadFile(root.log()); }

  // Order matters from here on: folder and root refer into fixture, the fakes refer to events, and
  // run comes after what it is given, so it is destroyed before them.
  testing_support::StationFixture fixture;
  testing_support::TempFolder& folder = fixture.folder;
  const station_folder::StationFolder& root = fixture.station;
  Events events;
  FakeFrontEnd ui{events};
  FakeHost host{events};
  FakeLink link{events};
  FakeClock clock;
  std::optional<QuestionRun> run;
  std::string asked_of;  // VELMO_STATION_CALL; empty: velmo run by hand
  AirText air_text = AirText::Utf8;  // VELMO_AIR_TEXT
  bool short_form_only = false;        // VELMO_ANSWER_FORM=short
  std::optional<int> message_number;   // VELMO_MESSAGE_NUMBER
  std::string reply_ack;               // VELMO_REPLY_ACK
};

}  // namespace testing_support
