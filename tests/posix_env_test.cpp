// The real Env: a connection whose name lookup never returns does not hold
// The real Env: a connection whose name lookup never returns does not hold
// the loop, connections are taken where it listens, a child gets its
// stream and nothing else, timers fire in order, work done aside runs off
// the loop.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/fd_stream.h"
#include "os/posix_env.h"
#include "tests/tools/loopback_listener.h"

namespace {

using namespace std::chrono_literals;

// Runs turns until done() or the deadline.
template <typename Done>
void RunUntil(os::PosixEnv& env, Done done, std::chrono::seconds deadline = 10s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done() && std::chrono::steady_clock::now() < end) ASSERT_TRUE(env.RunOnce(nullptr).ok());
}

// A name server that never answers: the lookup holds its thread until the
// test ends, never the loop; the attempt ends at its time limit.
TEST(PosixEnv, ALookupThatNeverReturnsDoesNotHoldTheLoop) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  os::PosixEnv env(-1, [gate](const std::string&, const std::string&) -> base::Result<std::vector<os::SocketAddress>> {
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return base::Error("cannot resolve: the test ended");
  });
  std::optional<std::string> result;
  auto attempt = env.ConnectTcp("aprs.example", "14580", 300ms, [&](base::Result<std::unique_ptr<env::Stream>> s) {
    result = s ? "connected" : s.error().message();
  });
  int ticks = 0;
  std::function<void()> tick = [&] {
    ++ticks;
    env.After(10ms, tick);
  };
  env.After(10ms, tick);
  RunUntil(env, [&] { return result.has_value(); });
  EXPECT_EQ(result, "cannot connect to aprs.example port 14580: no answer in time");
  EXPECT_GE(ticks, 10) << "timers fired while the lookup hung";
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
}

TEST(PosixEnv, ConnectsToANumericAddressAndTellsARefusal) {
  os::PosixEnv env(-1);
  base::UniqueFd listener(testing_support::ListenOnLoopback(0));
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));
  std::optional<std::string> result;
  std::unique_ptr<env::Stream> stream;
  auto attempt = env.ConnectTcp("127.0.0.1", port, 3s, [&](base::Result<std::unique_ptr<env::Stream>> s) {
    result = s ? "connected" : s.error().message();
    if (s) stream = std::move(*s);
  });
  RunUntil(env, [&] { return result.has_value(); });
  EXPECT_EQ(result, "connected");
  // The connection watches its peer: keepalive, and unacknowledged data
  // fails it after env::LostPeerTime.
  const int fd = dynamic_cast<os::FdStream&>(*stream).fd();
  int keepalive = 0;
  unsigned user_timeout = 0;
  socklen_t size = sizeof keepalive;
  ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &keepalive, &size);
  size = sizeof user_timeout;
  ::getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout, &size);
  EXPECT_EQ(keepalive, 1);
  EXPECT_EQ(user_timeout, std::chrono::milliseconds(env::LostPeerTime).count());
  // A peer that never reads: what the kernel holds for it shows as
  // unacknowledged once its window is full.
  base::UniqueFd peer(::accept(listener.get(), nullptr, nullptr));
  const int small = 4096;
  ::setsockopt(peer.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const std::string block(256 * 1024, 'x');
  std::size_t written = 0;
  for (int i = 0; i < 1000; ++i) {
    const auto took = stream->Write(block);
    if (!took || *took == 0) break;
    written += *took;
  }
  EXPECT_GT(written, 0u);
  EXPECT_GT(stream->Unacknowledged(), 0u);
  EXPECT_LE(stream->Unacknowledged(), written);
  listener.reset();  // the port is closed now
  result.reset();
  attempt = env.ConnectTcp("127.0.0.1", port, 3s, [&](base::Result<std::unique_ptr<env::Stream>> s) {
    result = s ? "connected" : s.error().message();
  });
  RunUntil(env, [&] { return result.has_value(); });
  EXPECT_EQ(result, "cannot connect to 127.0.0.1 port " + port + ": Connection refused");
}

// A port taken is named as such; where it listens, each connection waiting
// is told by the loop and taken as a stream of its own, non-blocking and
// close-on-exec.
TEST(PosixEnv, TakesTheConnectionsWhereItListens) {
  os::PosixEnv env(-1);
  base::UniqueFd taken(testing_support::ListenOnLoopback(0));
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(taken.get(), reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  const auto refused = env.ListenTcp("127.0.0.1", port);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "127.0.0.1 port " + std::to_string(port) + ": Address already in use (the port is taken)");
  const auto elsewhere = env.ListenTcp("192.0.2.1", port);  // TEST-NET-1: no computer's here
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_NE(elsewhere.error().message().find("(the address is not this computer's)"), std::string::npos);
  taken.reset();

  auto listener = env.ListenTcp("127.0.0.1", port);
  ASSERT_TRUE(listener.ok()) << listener.error().message();
  int told = 0;
  (*listener)->Watch([&] { ++told; });
  base::UniqueFd client(::socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  RunUntil(env, [&] { return told > 0; });
  auto stream = (*listener)->Accept();
  ASSERT_TRUE(stream.ok() && *stream);
  const int fd = dynamic_cast<os::FdStream&>(**stream).fd();
  EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
  ASSERT_EQ(::send(client.get(), "GET", 3, 0), 3);
  std::string heard;
  (*stream)->Watch([&] {
    char chunk[16];
    if (const auto got = (*stream)->Read(chunk, sizeof chunk); got) heard.append(chunk, *got);
  }, nullptr);
  RunUntil(env, [&] { return heard == "GET"; });
  EXPECT_EQ(heard, "GET");
  const auto none = (*listener)->Accept();
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, nullptr) << "none waits now";
  (*stream)->Watch(nullptr, nullptr);
}

// The child gets the other end of a stream as descriptor 3, and no other
// descriptor of the parent's.
TEST(PosixEnv, AChildGetsItsStreamAsDescriptorThreeAndNothingElse) {
  os::PosixEnv env(-1);
  base::UniqueFd stray(::socket(AF_INET, SOCK_STREAM, 0));  // no close-on-exec
  env::ChildLaunch launch;
  launch.program = "/bin/sh";
  launch.arguments = {"sh", "-c", "ls /proc/self/fd | tr '\\n' ' ' >&3"};
  launch.handed_fd = 3;
  auto started = env.StartProcess(launch);
  ASSERT_TRUE(started.ok()) << started.error().message();
  std::string heard;
  bool ended = false;
  started->stream->Watch(
      [&] {
        char chunk[256];
        const auto got = started->stream->Read(chunk, sizeof chunk);
        if (!got) ended = true;
        else heard.append(chunk, *got);
      },
      nullptr);
  RunUntil(env, [&] { return ended; });
  started->stream->Watch(nullptr, nullptr);
  // ls sees 0-2, its stream, and the descriptor it reads /proc/self/fd with.
  EXPECT_EQ(heard, "0 1 2 3 4 ");
  std::optional<env::ChildExit> exit;
  RunUntil(env, [&] { return (exit = started->process->Reap()).has_value(); });
  EXPECT_EQ(exit->code, 0);
}

}  // namespace

namespace {

// Work done aside runs on a thread of the Env's own, one piece at a time
// in the order given, while the loop goes on; each piece's end is told
// from the loop, in that order.
TEST(PosixEnv, WorkAsideRunsOffTheLoopAndEndsThroughIt) {
  os::PosixEnv env(-1);
  const auto loop = std::this_thread::get_id();
  std::atomic<bool> release{false};
  std::vector<std::string> order;
  bool off_the_loop = true;
  env.Aside(
      [&] {
        off_the_loop = off_the_loop && std::this_thread::get_id() != loop;
        while (!release) std::this_thread::sleep_for(1ms);
      },
      [&] { order.push_back("first"); });
  env.Aside([&] { off_the_loop = off_the_loop && std::this_thread::get_id() != loop; },
            [&] { order.push_back("second"); });
  int ticks = 0;
  std::function<void()> tick = [&] {
    if (++ticks == 5) release = true;
    env.After(5ms, tick);
  };
  env.After(5ms, tick);
  RunUntil(env, [&] { return order.size() == 2; });
  EXPECT_GE(ticks, 5) << "the loop turned while the first piece waited";
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(off_the_loop);
}

}  // namespace
