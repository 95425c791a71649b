// The status page's server on a simulated Env, as careless and hostile
// clients meet it: each request handed to the owner and answered only
// when the owner takes it, keep-alive as each HTTP version expects,
// pipelining one answer a turn, the bounds on a head, a client that never
// reads, too many connections, and a process out of descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "env/http_server.h"
#include "tests/fake_env.h"

namespace {

using namespace std::chrono_literals;
using testing_support::FakeEnv;
using testing_support::FakePeer;

class HttpConnectionsTest : public ::testing::Test {
 protected:
  // The owner as velmod's daemon is: a request queued when told, answered
  // after the turn.
  void SetUp() override { Start(); }
  void Start() {
    ASSERT_TRUE(server_.Start("the page", "127.0.0.1", 8073, {"/", "/metrics"},
                              [this](env::HttpServer::RequestId id) { asked_.push_back(id); },
                              [this](const std::string& line) { said_.push_back(line); })
                    .ok());
  }
  void AnswerAsked() {
    for (const auto id : std::exchange(asked_, {})) {
      server_.Answer(id, [this](const std::string& path) -> std::optional<env::HttpPage> {
        ++rendered_;
        return env::HttpPage{"page " + path, "text/plain"};
      });
    }
  }
  void Run(env::Duration span) { env_.RunFor(span, [this] { AnswerAsked(); }); }
  std::shared_ptr<FakePeer> Client(const std::string& request = "") {
    auto client = env_.ConnectClient("127.0.0.1", 8073);
    client->Say(request);
    return client;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  FakeEnv env_;
  env::HttpServer server_{env_};
  std::vector<env::HttpServer::RequestId> asked_;
  std::vector<std::string> said_;
  int rendered_ = 0;
};

// Read in the loop, handed to the owner, and answered only when the owner
// takes it: nothing is made or written from inside the read.
TEST_F(HttpConnectionsTest, ARequestIsAnsweredWhenTheOwnerTakesIt) {
  auto client = Client("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  for (int turn = 0; turn < 3 && asked_.empty(); ++turn) (void)env_.RunOnce(nullptr);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(rendered_, 0);
  EXPECT_EQ(client->Heard(), "") << "nothing written before the owner answers";
  AnswerAsked();
  const auto answer = client->Heard();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\npage /metrics")) << answer;
  EXPECT_EQ(rendered_, 1);

  // The owner's answer for a connection gone meanwhile does nothing.
  client->Say("GET / HTTP/1.1\r\n\r\n");
  for (int turn = 0; turn < 3 && asked_.empty(); ++turn) (void)env_.RunOnce(nullptr);
  ASSERT_EQ(asked_.size(), 1u);
  env_.RunFor(std::chrono::seconds(env::HttpServer::HeadSeconds + 1));
  EXPECT_TRUE(client->runtime_closed) << "an answer not made in time closes it";
  AnswerAsked();
  EXPECT_EQ(rendered_, 1);
}

// HTTP/1.1 keeps its connection, HTTP/1.0 only when it asks; a kept one
// idle for HeadSeconds is closed, one not kept right after its answer.
TEST_F(HttpConnectionsTest, AConnectionIsKeptAsItsClientsVersionExpects) {
  const struct {
    std::string request;
    bool kept;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
      {"GET / HTTP/1.0\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    auto client = Client(c.request);
    Run(10ms);
    EXPECT_EQ(Count(client->Heard(), "HTTP/1.1 200 OK"), 1) << c.request;
    EXPECT_EQ(client->runtime_closed, !c.kept) << c.request;
    if (!c.kept) continue;
    client->Say(c.request);  // the next on the same connection, at once
    Run(10ms);
    EXPECT_EQ(Count(client->Heard(), "HTTP/1.1 200 OK"), 1) << c.request;
    Run(std::chrono::seconds(env::HttpServer::HeadSeconds) - 20ms);
    EXPECT_FALSE(client->runtime_closed) << c.request;
    Run(30ms);
    EXPECT_TRUE(client->runtime_closed) << "idle past HeadSeconds: " << c.request;
  }
}

// Pipelined requests are answered in order, one a turn: a client that
// sends many at once cannot make one turn answer them all.
TEST_F(HttpConnectionsTest, PipelinedRequestsAreAnsweredInOrderOneATurn) {
  auto client = Client("GET /metrics HTTP/1.1\r\n\r\nGET /nothing HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::size_t most_in_a_turn = 0;
  for (int turn = 0; turn < 20; ++turn) {
    (void)env_.RunOnce(nullptr);
    most_in_a_turn = std::max(most_in_a_turn, asked_.size());
    AnswerAsked();
  }
  const auto answers = client->Heard();
  EXPECT_LT(answers.find("page /metrics"), answers.find("404 Not Found")) << answers;
  EXPECT_TRUE(answers.ends_with("Connection: close\r\n\r\npage /")) << answers;
  EXPECT_EQ(Count(answers, "HTTP/1.1 "), 3);
  EXPECT_EQ(most_in_a_turn, 1u);
  EXPECT_TRUE(client->runtime_closed);
}

// Readers that all ask in one turn are answered a few a turn, in the
// order they asked: the pages made in a turn stay few.
TEST_F(HttpConnectionsTest, ManyReadersAtOnceAreAnsweredAFewATurnInTheirOrder) {
  std::vector<std::shared_ptr<FakePeer>> readers;
  for (int i = 0; i < 10; ++i) readers.push_back(Client());
  Run(10ms);
  for (auto& reader : readers) reader->Say("GET / HTTP/1.1\r\n\r\n");
  std::vector<env::HttpServer::RequestId> order;
  std::size_t most_in_a_turn = 0;
  for (int turn = 0; turn < 10; ++turn) {
    (void)env_.RunOnce(nullptr);
    most_in_a_turn = std::max(most_in_a_turn, asked_.size());
    order.insert(order.end(), asked_.begin(), asked_.end());
    AnswerAsked();
  }
  EXPECT_EQ(most_in_a_turn, env::HttpServer::MaxAnswersPerTurn);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "in the order they came";
  for (auto& reader : readers) EXPECT_NE(reader->Heard().find("page /"), std::string::npos);
}

// A head past its bound, a body, a client sending a byte a second: each
// refused or closed in time, with at most a head's worth of it read.
TEST_F(HttpConnectionsTest, AHeadIsBoundedInSizeAndTime) {
  auto huge = Client("GET / HTTP/1.1\r\n" + std::string(1'000'000, 'x'));
  auto post = Client("POST / HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n" + std::string(1'000'000, '\0'));
  auto slow = Client("GET / HT");
  Run(1s);
  EXPECT_EQ(huge->Heard().rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0u);
  EXPECT_TRUE(huge->runtime_closed);
  EXPECT_GT(huge->to_runtime.size(), 1'000'000u - env::HttpServer::MaxHeadBytes - 16) << "read no further";
  EXPECT_EQ(post->Heard().rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u);
  EXPECT_TRUE(post->runtime_closed);
  EXPECT_GT(post->to_runtime.size(), 1'000'000u - env::HttpServer::MaxHeadBytes - 16) << "its body never read";
  for (int second = 0; second < env::HttpServer::HeadSeconds - 2; ++second) {
    slow->Say("T");
    Run(1s);
  }
  EXPECT_FALSE(slow->runtime_closed);
  Run(2s);
  EXPECT_TRUE(slow->runtime_closed) << "a head not complete within HeadSeconds";
  EXPECT_EQ(slow->Heard(), "");
  EXPECT_EQ(rendered_, 0);
}

// A client that does not read its answer holds that answer and nothing
// more: what it sends meanwhile is not read, and it is closed in time.
TEST_F(HttpConnectionsTest, AClientThatDoesNotReadIsClosedInTime) {
  auto stuck = Client("GET / HTTP/1.1\r\n\r\n");
  stuck->room = 40;  // takes a little, then nothing
  Run(1s);
  stuck->Say("GET / HTTP/1.1\r\n\r\n");
  Run(1s);
  EXPECT_EQ(stuck->Heard().size(), 40u);
  EXPECT_EQ(stuck->to_runtime, "GET / HTTP/1.1\r\n\r\n") << "nothing read while its answer waits";
  EXPECT_EQ(rendered_, 1);
  auto other = Client("GET /metrics HTTP/1.1\r\n\r\n");
  Run(10ms);
  EXPECT_NE(other->Heard().find("page /metrics"), std::string::npos) << "others answered meanwhile";
  Run(std::chrono::seconds(env::HttpServer::HeadSeconds) - 2s);
  EXPECT_TRUE(stuck->runtime_closed);
}

// Past MaxConnections the one that has waited longest for its request goes;
// a client that asks at once is answered however many connect with it.
TEST_F(HttpConnectionsTest, TooManyConnectionsPushOutTheIdleOnes) {
  std::vector<std::shared_ptr<FakePeer>> idle;
  for (std::size_t i = 0; i < env::HttpServer::MaxConnections; ++i) {
    idle.push_back(Client());
    Run(10ms);
  }
  EXPECT_EQ(server_.connections(), env::HttpServer::MaxConnections);
  std::vector<std::shared_ptr<FakePeer>> flood;
  for (int i = 0; i < 100; ++i) flood.push_back(Client(i == 50 ? "GET / HTTP/1.1\r\n\r\n" : ""));
  Run(100ms);
  EXPECT_NE(flood[50]->Heard().find("page /"), std::string::npos);
  EXPECT_TRUE(idle.front()->runtime_closed) << "the oldest idle one made room";
  EXPECT_LE(server_.connections(), env::HttpServer::MaxConnections);
}

// Under a low descriptor limit the page leaves the program its share; out
// of descriptors it takes none for a second at a time and says so once.
TEST_F(HttpConnectionsTest, OutOfDescriptorsItTakesNoneForASecondAndSaysSoOnce) {
  env::HttpServer small(env_);
  env_.descriptor_limit = 52;
  ASSERT_TRUE(small.Start("the small page", "127.0.0.1", 8074, {"/"}, [](auto) {}).ok());
  for (int i = 0; i < 10; ++i) env_.ConnectClient("127.0.0.1", 8074);
  Run(1s);
  EXPECT_EQ(small.connections(), 4u);

  env_.accept_fails = "cannot take a new connection (Too many open files)";
  auto client = Client("GET / HTTP/1.1\r\n\r\n");
  const int turns = env_.RunFor(3s, [this] { AnswerAsked(); });
  EXPECT_LT(turns, 100) << "no spinning on a connection it cannot take";
  EXPECT_EQ(said_, (std::vector<std::string>{"the page: cannot take a new connection (Too many open files); "
                                             "taking none for a second at a time until it can"}));
  env_.accept_fails.clear();
  Run(1100ms);
  EXPECT_NE(client->Heard().find("page /"), std::string::npos) << "taken once it can be";
}

TEST_F(HttpConnectionsTest, APortTakenIsNamed) {
  env::HttpServer second(env_);
  const auto started = second.Start("the page", "127.0.0.1", 8073, {"/"}, [](auto) {});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message(), "cannot serve the page on 127.0.0.1 port 8073: Address already in use");
}

}  // namespace
