// velmod's KISS TNC link in simulated time: a TNC over TCP that sends
// frames among garbage, FEND storms and escapes cut between reads; a serial
// TNC that is not there at start, is plugged in, pulled out and plugged in
// again; and the frames velmod sends.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "aprs/ax25_frame.h"
#include "engine/kiss_frame.h"
#include "tests/engine_frames.h"
#include "tests/fake_env.h"
#include "tests/link_recorder.h"
#include "velmod/links/kiss_protocol.h"

namespace {

using namespace std::chrono_literals;
using velmod_runtime::Link;

// Runs a KISS link against a fake TNC, over TCP or a serial device, on a simulated clock. Each
// test prepares a setting, lets Make start the link, and then plays the TNC by saying raw bytes.
// Packets the link accepts and the messages it reports collect in links_, while frames it drops
// are counted by reason in its status. After the TNC speaks or a device is plugged in or out,
// env_.RunFor must run before the outcome is examined.
base::Status Send(Link& link, const std::string& from, const aprs::AddressPath& path, const std::string& info) {
  return link.Send(testing_support::FrameOf(aprs::Packet::Through(from, path, info)));
}

// Builds what a TNC would deliver for a packet heard from source. The encoder's result is
// dereferenced unchecked, so source must be a call sign that AX.25 can hold.
std::string Kiss(const std::string& source, const std::string& info, int port = 0) {
  return engine::KissDataFrame(port, *aprs::EncodeUiFrame(source, {"APRS", {"WIDE1-1"}}, info));
}

// The link is handed env_ and links_, which belong to the fixture; each test keeps its link in a
// local variable, so the link is destroyed before them.
class KissLinkTest : public ::testing::Test {
 protected:
  // The 10 ms let the first attempt to connect or open finish, so a test can look at CanSend at
  // once. Whatever that attempt needs, such as a listening port, must be set up beforehand.
  std::unique_ptr<Link> Make(velmod_runtime::KissSetting setting) {
    setting.enabled = true;
    auto link = velmod_runtime::MakeKissLink(env_, setting, links_.station, links_);
    link->Start();
    env_.RunFor(10ms);
    return link;
  }
  int Said(const std::string& part) const { return links_.Said(part); }
  // Compares the whole reason text and gives 0 when it is absent, so a misspelt reason looks like
  // one that never occurred.
  std::uint64_t Skipped(const Link& link, const std::string& reason) const {
    for (const auto& [why, count] : link.status().skipped_by) {
      if (why == reason) return count;
    }
    return 0;
  }

  testing_support::FakeEnv env_;
  testing_support::LinkRecorder links_;
};

TEST_F(KissLinkTest, ATncOverTcpAmongGarbage) {
  env_.Listen("127.0.0.1", "8001");
  velmod_runtime::KissSetting setting;
  setting.host = "127.0.0.1";
  setting.port = "8001";
  auto link = Make(setting);
  auto& tnc = *env_.LastAccepted("127.0.0.1", "8001");
  EXPECT_EQ(tnc.Heard(), engine::VersionRequestFrame())
      << "no text, no initialisation, only the question an AGW port would answer, which holds no FEND: a TNC in "
         "KISS mode drops it";
  EXPECT_TRUE(link->CanSend());

  const std::string question = Kiss("OZ1ABC-7", ":OZ9QTH   :oz7xyz{1");
  // The 13 bytes before the first FEND count as one skip, not 13, and the empty frames between the
  // 500 FENDs are not counted.
  tnc.Say("cmd:garbage\r\n" + std::string(500, '\xC0'));                 // leftovers and a FEND storm
  // Ten bytes are the FEND, the type byte and eight address bytes, so the cut falls just inside
  // the source address.
  tnc.Say(question.substr(0, 10));                                        // a frame cut between reads
  env_.RunFor(10ms);
  tnc.Say(question.substr(10));
  tnc.Say(Kiss("OZ2DEF", ":OZ9QTH   :\xC0\xDB{2"));                     // escapes in the information
  tnc.Say(Kiss("OZ3GHI", ":OZ9QTH   :other port{3", 1));
  // The length 6 is given because the second byte is zero and would otherwise end the string after
  // the first FEND.
  tnc.Say(std::string("\xC0\x00\x01\x02\x03\xC0", 6));                  // no AX.25 frame
  std::string not_ui = *aprs::EncodeUiFrame("OZ4JKL", {"APRS", {}}, "x");
  // With no digipeaters the two addresses take 7 bytes each, so index 14 is the control byte.
  not_ui[14] = '\x3F';                                                    // SABM, not UI
  tnc.Say(engine::KissDataFrame(0, not_ui));
  tnc.Say("\xC0");
  // The first "A" (41 hex) stands where the type byte belongs and would read as port 4, command 1,
  // yet the flood is counted as too long and not as another port. The FEND opening the next frame
  // ends it.
  tnc.Say(std::string(1 << 20, 'A'));                                     // a megabyte without FEND
  tnc.Say(Kiss("OZ5MNO", ":OZ9QTH   :after the flood{4"));
  env_.RunFor(1s);
  EXPECT_EQ(links_.packets, (std::vector<std::string>{"OZ1ABC-7 :OZ9QTH   :oz7xyz{1", "OZ2DEF :OZ9QTH   :\xC0\xDB{2",
                                                "OZ5MNO :OZ9QTH   :after the flood{4"}));
  EXPECT_EQ(Skipped(*link, "bytes before the first FEND"), 1u);
  EXPECT_EQ(Skipped(*link, "not a data frame of our port"), 1u);
  EXPECT_EQ(Skipped(*link, "malformed addresses"), 1u);
  EXPECT_EQ(Skipped(*link, "no UI frame"), 1u);
  EXPECT_EQ(Skipped(*link, "too long, or no FEND"), 1u);
  EXPECT_TRUE(link->status().up);

  ASSERT_TRUE(Send(*link, "OZ9QTH", {"APRS", {"WIDE2-2"}}, ":OZ1ABC-7 :ack1"));
  // Heard gives only what came since the last call: the version request read earlier is not in it.
  EXPECT_EQ(tnc.Heard(), engine::KissDataFrame(0, *aprs::EncodeUiFrame("OZ9QTH", {"APRS", {"WIDE2-2"}},
                                                                        ":OZ1ABC-7 :ack1")));
  EXPECT_EQ(link->status().frames_out, 1u);
}

// A packet engine's AGW port named as a TNC would leave the station deaf:
// it answers the version request as no KISS TNC does, and the link says so
// instead of standing.
TEST_F(KissLinkTest, AnAgwPortNamedAsATncIsSaidSoAndDoesNotStand) {
  env_.Listen("127.0.0.1", "8000");
  velmod_runtime::KissSetting setting;
  setting.host = "127.0.0.1";
  setting.port = "8000";
  auto link = Make(setting);
  auto& engine = *env_.LastAccepted("127.0.0.1", "8000");
  ASSERT_EQ(engine.Heard(), engine::VersionRequestFrame());
  engine.Say(testing_support::EngineFrame(engine::FrameKind::Version, std::string(8, '\0')));
  env_.RunFor(1s);
  EXPECT_FALSE(link->CanSend());
  EXPECT_EQ(links_.Said("VELMOD_KISS: 127.0.0.1:8000 speaks AGW (it answered an AGW version request), not KISS"), 1);
  EXPECT_NE(link->WhyNotSending().find("AGWPE_PORT"), std::string::npos) << link->WhyNotSending();
}

TEST_F(KissLinkTest, ASerialTncUnpluggedAndPluggedInAgain) {
  velmod_runtime::KissSetting setting;
  setting.serial = true;
  setting.device = "/dev/ttyUSB0";
  setting.baud = 57600;
  // Frames for this link must carry port 2, which is why Kiss is given 2 below.
  setting.tnc_port = 2;
  auto link = Make(setting);
  EXPECT_FALSE(link->CanSend());
  // The device stays absent for two minutes, and the complaint must not be repeated in that time.
  env_.RunFor(2min);
  EXPECT_EQ(Said("TNC not reachable (/dev/ttyUSB0: No such file or directory)"), 1) << "said once";

  env_.PlugIn("/dev/ttyUSB0");
  // Nothing tells the link that the device appeared, so the wait must be long enough for its next
  // attempt to open it.
  env_.RunFor(31s);
  ASSERT_TRUE(link->CanSend());
  EXPECT_EQ(Said("listening on the TNC (KISS serial, /dev/ttyUSB0 at 57600 baud, port 2)"), 1);
  env_.LastOpened("/dev/ttyUSB0")->Say(Kiss("OZ1ABC", ":OZ9QTH   :q{1", 2));
  env_.RunFor(10ms);
  EXPECT_EQ(links_.packets.size(), 1u);

  env_.Unplug("/dev/ttyUSB0");
  env_.RunFor(10ms);
  EXPECT_FALSE(link->CanSend());
  // Sending while the device is gone fails at once and is reported to the caller.
  EXPECT_FALSE(Send(*link, "OZ9QTH", {"APRS", {}}, ":OZ1ABC   :ack1"));
  EXPECT_EQ(Said("TNC link lost (the device closed)"), 1);
  env_.RunFor(1min);
  env_.PlugIn("/dev/ttyUSB0");
  env_.RunFor(31s);
  EXPECT_TRUE(link->CanSend());
  EXPECT_EQ(Said("link restored on the TNC"), 1);
  // One opening for each time the device was plugged in; the failed attempts while it was absent
  // do not count.
  EXPECT_EQ(env_.Openings("/dev/ttyUSB0"), 2u);
}

}  // namespace
