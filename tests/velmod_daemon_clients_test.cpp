// velmod whole on a simulated Env, with the client table it ships: each
// asker's answer in the form its client shows, the operator's forms, and
// velmod's own replies in parts as long as the asker's screen, each with
// the question's number carried back.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "tests/velmod_daemon_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace testing_support;

class ClientFormTest : public VelmodDaemonTest {
 protected:
  ClientFormTest() { options_.client_table = VELMO_CLIENT_TABLE; }
  // The environment velmo was started with, but what every run gets.
  std::vector<std::string> FormSettings() const {
    std::vector<std::string> set;
    for (const auto& entry : env_.children.back()->launch.environment) {
      if (entry.starts_with("VELMO_AIR_TEXT=") || entry.starts_with("VELMO_PART_CHARS=")) set.push_back(entry);
    }
    return set;
  }
  void Answer(const std::string& to) {
    VelmoAnswers(to, "OZ7XYZ-Jens-Odense C{5");
    Run(1s);
    VelmoEnds(0);
  }
};

TEST_F(ClientFormTest, EachAskerIsAnsweredInTheFormItsClientShows) {
  StartDaemon();
  EXPECT_EQ(Logged(" client families told apart"), 1);
  // Xastir asks; an APRSdroid user; a TH-D7 heard first by its Mic-E
  // position, then asking from the radio's message screen; a client the
  // table does not know.
  Engine().Say(HeardTo("OZ1ABC", "APX218", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_EQ(FormSettings(), std::vector<std::string>{"VELMO_AIR_TEXT=iso-8859-1"});
  EXPECT_EQ(Logged("velmo started for OZ1ABC oz7xyz; its answer in iso-8859-1, 67 characters a message, for Xastir"), 1);
  Answer("OZ1ABC");
  const auto events = daemon_->Snapshot().events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().air, "iso-8859-1, 67 characters a message, for Xastir") << "the page says it too";

  Engine().Say(HeardTo("OZ2DEF-9", "APDR16", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_EQ(FormSettings(), std::vector<std::string>{}) << "UTF-8 in 67: the station's own, velmo has it already";
  Answer("OZ2DEF-9");

  Engine().Say(HeardTo("OZ3GHI-7", "T4QXZ8", "`(_fn\"Oj/>on the road"));
  Engine().Say(HeardTo("OZ3GHI-7", "APRS", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_EQ(FormSettings(), (std::vector<std::string>{"VELMO_AIR_TEXT=ascii", "VELMO_PART_CHARS=45"}));
  Answer("OZ3GHI-7");

  Engine().Say(HeardTo("OZ4JKL", "APZXYZ", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_EQ(FormSettings(), std::vector<std::string>{});
  EXPECT_EQ(Logged("velmo started for OZ4JKL oz7xyz; its answer in utf-8, 67 characters a message, client not known"), 1);
}

TEST_F(ClientFormTest, TheOperatorsFormsComeFirstAndAreReadAgainWhenChanged) {
  const auto write = [&](const std::string& text) {
    std::ofstream(fixture_.station.client_forms()) << text;
  };
  write("OZ1ABC  ascii 30\n");
  StartDaemon();
  EXPECT_EQ(Logged("client-forms.txt holds 1 form for askers or clients"), 1);
  Engine().Say(HeardTo("OZ1ABC", "APX218", ":OZ9QTH   :oz7xyz{1"));
  Run(10ms);
  EXPECT_EQ(FormSettings(), (std::vector<std::string>{"VELMO_AIR_TEXT=ascii", "VELMO_PART_CHARS=30"}));
  Answer("OZ1ABC");
  write("xastir utf-8\nnonsense\n");
  Run(2s);
  EXPECT_EQ(Logged("client-forms.txt: line 2: \"nonsense\" is not WHO TEXT [CHARS]: skipped"), 1);
  Engine().Say(HeardTo("OZ1ABC", "APX218", ":OZ9QTH   :oz7xyz{2"));
  Run(10ms);
  EXPECT_EQ(FormSettings(), std::vector<std::string>{}) << "UTF-8 for every Xastir now, as the station's own";
}

// velmod's own replies go in parts as long as the asker's screen, each
// numbered, each carrying the question's number back when it came in the
// reply-ack form, and a program's instant "?" is only acknowledged.
TEST_F(ClientFormTest, VelmodsRepliesFitTheScreenAndCarryTheReplyAck) {
  std::ofstream(fixture_.station.client_forms()) << "OZ1ABC-7 - 24\n";
  StartDaemon();
  Engine().Say(HeardTo("OZ1ABC-7", "APK001", ":OZ9QTH   :?{07}"));
  Run(10s);  // the parts 3 s apart, as the channel's budget lets them go
  EXPECT_EQ(Frames(Engine().Heard()),
            (std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :ack07}",
                                      "V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :1/4 QTH: send a call{1}07",
                                      "V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :2/4 (OZ1ABC); add \" u\":{2}07",
                                      "V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :3/4 long form, \" p\":{3}07",
                                      "V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :4/4 last heard{4}07"}));
  EXPECT_EQ(Logged("velmod's reply to OZ1ABC-7 in 4 parts: ascii, 24 characters a message, for Kenwood TH-D7"), 1);
  Engine().Say(HeardTo("OZ1ABC-7", "APK001", ":OZ9QTH   :?{08}4"));  // within a second of the last part
  Run(30s);
  EXPECT_EQ(Frames(Engine().Heard()), std::vector<std::string>{"V OZ9QTH>APRS,WIDE2-2::OZ1ABC-7 :ack08}4"})
      << "a program's answer, not a person's question";
  Engine().Say(HeardTo("OZ2DEF", "APDR16", ":OZ9QTH   :privacy{AB}"));
  Run(10s);
  const auto told = Frames(Engine().Heard());
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], "V OZ9QTH>APRS,WIDE2-2::OZ2DEF   :Privacy: OZ2DEF is answered with its town only{1}AB")
      << "every reply carries the question's number back";
}

}  // namespace
