// velmod's APRS-IS link against a server played by the test on a loopback
// socket: the login line, the server's comments and login response, lines
// that are no packet, silence, and what it sends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"
#include "tests/tools/loopback_listener.h"
#include "velmod_runtime/aprs_is_link.h"

namespace {

using namespace std::chrono_literals;
using velmod_runtime::AprsIsLink;

// The test plays both ends in one thread: it drives the link by hand and answers on the accepted
// socket. The link is told the time through now_, which stands still unless a test moves it, while
// the sleeps only give the real sockets time to deliver.
class AprsIsLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_.reset(testing_support::ListenOnLoopback(0));
    ASSERT_TRUE(listener_.valid());
    sockaddr_in address{};
    // The port is read back from the bound socket because the system picks it; it comes in network
    // byte order, hence ntohs.
    socklen_t length = sizeof address;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    setting_.enabled = true;
    setting_.host = "127.0.0.1";
    setting_.port = std::to_string(ntohs(address.sin_port));
    setting_.passcode = 13023;
  }
  // Connects the link and takes its connection as the server.
  void Connect(AprsIsLink& link) {
    // A connection may take several calls to complete, so this asks again for up to about 2 s. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    for (int i = 0; i < 200 && link.fd() < 0; ++i) {
      link.ConnectWhenDue(now_);
      if (link.fd() < 0) std::this_thread::sleep_for(10ms);
    }
    ASSERT_GE(link.fd(), 0);
    // This accept blocks, so it comes after the check that the link is connected. On a second
    // Connect the reset also closes the previous server socket.
    server_.reset(::accept(listener_.get(), nullptr, nullptr));
    ASSERT_TRUE(server_.valid());
  }
  void ServerSays(const std::string& bytes) {
    // With MSG_NOSIGNAL a connection closed by the link fails this check instead of ending the
    // test process with SIGPIPE.
    ASSERT_EQ(::send(server_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // What the server has received so far, waiting until it holds `until`.
  std::string ServerHeard(const std::string& until) {
    // heard_ is never cleared, so text that came earlier also satisfies `until`; later calls must
    // wait for something new. After about 2 s it returns what there is, and the caller's check
    // shows it.
    for (int i = 0; i < 200 && heard_.find(until) == std::string::npos; ++i) {
      char chunk[4096];
      const ssize_t n = ::recv(server_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) heard_.append(chunk, static_cast<std::size_t>(n));
      else std::this_thread::sleep_for(10ms);
    }
    return heard_;
  }
  // Lets the link read what the server sent, collecting the packets.
  void Pump(AprsIsLink& link) {
    // Runs a fixed 20 rounds, about 200 ms, because some tests expect nothing to arrive. Whatever
    // is read counts as received at now_.
    for (int i = 0; i < 20; ++i) {
      link.Receive([&](const std::string& source, std::string_view info) {
        packets_.push_back(source + " " + std::string(info));
      }, now_);
      std::this_thread::sleep_for(10ms);
    }
  }

  base::UniqueFd listener_, server_;
  velmod_runtime::AprsIsSetting setting_;
  std::vector<std::string> reports_, packets_;
  std::string heard_;
  velmod_runtime::SteadyTime now_ = std::chrono::steady_clock::now();
  // The callback writes into the fixture, which outlives the links because they are local to the
  // test bodies.
  AprsIsLink::Report report_ = [this](const std::string& line) { reports_.push_back(line); };
};

TEST_F(AprsIsLinkTest, LogsInTakesPacketsAndSkipsWhatIsNone) {
  setting_.filter = "m/50";
  AprsIsLink link(setting_, "OZ9QTH-10", "1.2", report_);
  Connect(link);
  EXPECT_EQ(ServerHeard("\r\n"), "user OZ9QTH-10 pass 13023 vers velmod 1.2 filter m/50\r\n");
  EXPECT_FALSE(link.CanSend()) << "not before the server verified the login";
  EXPECT_FALSE(link.Send("OZ9QTH-10", {"APRS", {}}, ":OZ1ABC   :ack1"));

  // The three kinds of line end, "\r\n", "\n" and "\r", are mixed on purpose across these lines.
  ServerSays("# aprsc 2.1.14\r\n# logresp OZ9QTH-10 verified, server T2TEST\n");
  ServerSays("not a packet at all\r" + std::string(600, 'x') + "\r\n# keepalive\r\n");
  ServerSays("OZ1ABC>APRS,TCPIP*,qAC,T2TEST::OZ9QTH-10:oz7xyz{12\r\n");
  Pump(link);
  EXPECT_TRUE(link.CanSend());
  // The first colon of "::" ends the header; the second belongs to the message and stays in the
  // info.
  EXPECT_EQ(packets_, std::vector<std::string>{"OZ1ABC :OZ9QTH-10:oz7xyz{12"});
  const auto status = link.status();
  EXPECT_EQ(status.server, "T2TEST");
  EXPECT_EQ(status.login, "verified");
  EXPECT_EQ(status.skipped, 2u) << "the malformed line and the overlong one";
  // Six lines were sent. The overlong one is not counted here, but comments and the malformed line
  // are, which leaves five.
  EXPECT_EQ(status.frames_in, 5u);

  ASSERT_TRUE(link.Send("OZ9QTH-10", {"APRS", {"WIDE2-2"}}, ":OZ1ABC   :ack12"));
  EXPECT_NE(ServerHeard(":ack12\r\n").find("OZ9QTH-10>APZVLM,TCPIP*::OZ1ABC   :ack12\r\n"), std::string::npos)
      << "its own tocall and TCPIP*, whatever the radio path";
  // The addressee field takes 11 characters, so the text alone makes 511 before any header is
  // added.
  EXPECT_FALSE(link.Send("OZ9QTH-10", {"APRS", {}}, ":OZ1ABC   :" + std::string(500, 'a')))
      << "longer than 510 bytes";
  // A line end inside the text would end the packet early and make the rest a packet of its own,
  // so Send refuses it.
  EXPECT_FALSE(link.Send("OZ9QTH-10", {"APRS", {}}, ":OZ1ABC   :a\r\nOZ9QTH>X:injected"));
  // The passcode goes to the server only and must not show up in any report.
  for (const auto& line : reports_) EXPECT_EQ(line.find("13023"), std::string::npos) << line;
}

TEST_F(AprsIsLinkTest, UnverifiedIsSaidOnceAndNothingIsSent) {
  AprsIsLink link(setting_, "OZ9QTH", "1.2", report_);
  Connect(link);
  ServerSays("# logresp OZ9QTH unverified, server T2TEST\r\n");
  Pump(link);
  EXPECT_FALSE(link.CanSend());
  EXPECT_NE(link.WhyNotSending().find("unverified"), std::string::npos);
  const auto sent = link.Send("OZ9QTH", {"APRS", {}}, ":OZ1ABC   :ack1");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message(), "the APRS-IS login is unverified");
  // The server closes; the link comes back and is unverified again: not said twice.
  server_.reset();
  // Reading is how the link notices the close, so Pump has to run before fd() turns to -1.
  Pump(link);
  EXPECT_EQ(link.fd(), -1);
  // Moves past the wait before reconnecting; with now_ unchanged, Connect would ask in vain.
  now_ += 2s;
  Connect(link);
  ServerSays("# logresp OZ9QTH unverified, server T2TEST\r\n");
  Pump(link);
  int said = 0;
  // Each comparison adds 0 or 1, so this counts the matching reports over both logins.
  for (const auto& line : reports_) said += line.find("did not verify") != std::string::npos;
  EXPECT_EQ(said, 1);
}

TEST_F(AprsIsLinkTest, ASilentServerIsDroppedAndTriedAgainOneConnectionAtATime) {
  AprsIsLink link(setting_, "OZ9QTH", "1.2", report_);
  Connect(link);
  ServerSays("# logresp OZ9QTH verified, server T2TEST\r\n");
  Pump(link);
  const int first = link.fd();
  link.ConnectWhenDue(now_);
  EXPECT_EQ(link.fd(), first) << "no second connection while one stands";
  // The last line was received at now_, so the limit of 120 s is tested from both sides: at 119 s
  // the link stands, at 120 s it is dropped.
  link.OnTick(now_ + velmod_runtime::AprsIsSilence - 1s);
  EXPECT_TRUE(link.CanSend());
  link.OnTick(now_ + velmod_runtime::AprsIsSilence);
  EXPECT_EQ(link.fd(), -1);
  EXPECT_FALSE(link.status().up);
  EXPECT_EQ(reports_.back(), "APRS-IS link lost (no line from the server for 120 s); reconnecting in 1 s");
  // The next attempt is not due at the moment of the loss, so a failing server is not called again
  // without a pause.
  EXPECT_GT(link.TimeUntilDue(now_ + velmod_runtime::AprsIsSilence), 0ms);
}

// A server that does not answer (192.0.2.1 is a documentation address no one
// routes) never holds up velmod's loop: the radio goes on meanwhile.
TEST_F(AprsIsLinkTest, AServerThatDoesNotAnswerDoesNotHoldTheLoop) {
  setting_.host = "192.0.2.1";
  setting_.port = "14580";
  AprsIsLink link(setting_, "OZ9QTH", "1.2", report_);
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) link.ConnectWhenDue(now_ + std::chrono::milliseconds(i));
  // Five calls together must return within half a second, which a connect that waits for its
  // answer would not do.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
  EXPECT_EQ(link.fd(), -1);
  EXPECT_LE(link.TimeUntilDue(now_), 1000ms);
  // The attempt began within the first 4 ms after now_, so 11 s is past its 10 s limit.
  link.ConnectWhenDue(now_ + 11s);  // no answer within 10 s: given up, tried again later
  EXPECT_EQ(link.fd(), -1);
  EXPECT_FALSE(link.status().up);
  EXPECT_NE(link.status().problem.find("not reachable"), std::string::npos) << link.status().problem;
}

}  // namespace
