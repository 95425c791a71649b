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
  ClientFormTest() {
    options_.client_table = VELMO_CLIENT_TABLE;
    // Søren Ærø of Køge, in windows-1252 as the callbook holds him.
    AddStation({"S\xF8ren \xC6r\xF8", "", "", "", "", "K\xF8ge", "", "", "", "", "OZ8SOE"});
  }
  // The text of the answer's first copy to `to`, as it went on the air
  // (within 4 s: in its turn after the frames before).
  std::string AnswerText(const std::string& to) {
    Run(4s);
    const std::string start = OnAir(":" + aprs::PaddedAddressee(to) + ":");
    for (const auto& frame : Frames(Engine().Heard())) {
      if (frame.starts_with(start) && frame.find(":ack") == std::string::npos) {
        return frame.substr(start.size(), frame.rfind('{') - start.size());
      }
    }
    return "(none)";
  }
  // What the engine hears from now on.
  void Ask(const std::string& from, const std::string& destination, const std::string& info) {
    Engine().Heard();
    Engine().Say(HeardTo(from, destination, info));
  }
};

TEST_F(ClientFormTest, EachAskerIsAnsweredInTheFormItsClientShows) {
  StartDaemon();
  EXPECT_EQ(Logged(" client families told apart"), 1);
  // Xastir asks; an APRSdroid user; a TH-D7 heard first by its Mic-E
  // position, then asking from the radio's message screen; a client the
  // table does not know.
  Ask("OZ1ABC", "APX218", ":OZ9QTH   :oz8soe{1");
  EXPECT_EQ(AnswerText("OZ1ABC"), "OZ8SOE-S\xF8ren-K\xF8ge");
  EXPECT_EQ(Logged("looking up OZ1ABC oz8soe; its answer in iso-8859-1, 67 characters a message, for Xastir"), 1);
  Run(6s);
  const auto events = daemon_->Snapshot().events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().air, "iso-8859-1, 67 characters a message, for Xastir") << "the page says it too";

  Ask("OZ2DEF-9", "APDR16", ":OZ9QTH   :oz8soe{1");
  EXPECT_EQ(AnswerText("OZ2DEF-9"), "OZ8SOE-S\xC3\xB8ren-K\xC3\xB8ge") << "UTF-8 in 67: the station's own";
  Run(6s);

  Ask("OZ3GHI-7", "T4QXZ8", "`(_fn\"Oj/>on the road");
  Engine().Say(HeardTo("OZ3GHI-7", "APRS", ":OZ9QTH   :oz8soe{1"));
  EXPECT_EQ(AnswerText("OZ3GHI-7"), "OZ8SOE-Soren-Koge");
  EXPECT_EQ(Logged("looking up OZ3GHI-7 oz8soe; its answer in ascii, 45 characters a message, for Kenwood TH-D7"), 1);
  Run(6s);

  Ask("OZ4JKL", "APZXYZ", ":OZ9QTH   :oz8soe{1");
  EXPECT_EQ(AnswerText("OZ4JKL"), "OZ8SOE-S\xC3\xB8ren-K\xC3\xB8ge");
  EXPECT_EQ(Logged("looking up OZ4JKL oz8soe; its answer in utf-8, 67 characters a message, client not known"), 1);
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) EXPECT_TRUE(line.ends_with("OZ8SOE-S\xF8ren-K\xF8ge\r")) << "the log in windows-1252";
}

TEST_F(ClientFormTest, TheOperatorsFormsComeFirstAndAreReadAgainWhenChanged) {
  const auto write = [&](const std::string& text) {
    std::ofstream(fixture_.station.client_forms()) << text;
  };
  write("OZ1ABC  ascii 30\n");
  StartDaemon();
  EXPECT_EQ(Logged("client-forms.txt holds 1 form for askers or clients"), 1);
  Ask("OZ1ABC", "APX218", ":OZ9QTH   :oz8soe{1");
  EXPECT_EQ(AnswerText("OZ1ABC"), "OZ8SOE-Soren-Koge");
  EXPECT_EQ(Logged("its answer in ascii, 30 characters a message"), 1);
  Run(6s);
  write("xastir utf-8\nnonsense\n");
  Run(2s);
  EXPECT_EQ(Logged("client-forms.txt: line 2: \"nonsense\" is not WHO TEXT [CHARS]: skipped"), 1);
  Ask("OZ1ABC", "APX218", ":OZ9QTH   :oz8soe{2");
  EXPECT_EQ(AnswerText("OZ1ABC"), "OZ8SOE-S\xC3\xB8ren-K\xC3\xB8ge") << "UTF-8 for every Xastir now";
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
