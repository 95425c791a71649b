/*
 * Checks env::AnswerRequest, which turns one request head into the bytes of an answer and a flag
 * saying whether the connection closes after it, and the sum that limits how many clients the page
 * takes. No socket or event loop is involved: each case passes a head as text, with the same paths
 * and page maker, and looks at the returned bytes. The flag and the Connection header are checked
 * together, since a client acts on the header and the server on the flag.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "env/http_server.h"

namespace {

using env::AnswerRequest;

const std::vector<std::string> kPaths = {"/", "/status.json"};
// Makes a page for whatever path it is given, so a 404 in these tests can only come from the check
// against kPaths.
const env::HttpServer::Render kRender = [](const std::string& path) -> std::optional<env::HttpPage> {
  return env::HttpPage{"page " + path, "text/plain"};
};

TEST(HttpServer, AnswersGetAndHeadOfItsPathsOnly) {
  // A 404 keeps an HTTP/1.1 connection, but a malformed head or one announcing a body closes it:
  // unread body bytes would otherwise be taken for the next request. The query is left out when
  // the path is matched, so /status.json?x=1 finds /status.json.
  const struct {
    std::string head, status;
    bool close, body;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK", false, true},
      {"HEAD /status.json HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", false, false},
      {"GET /status.json?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", true, true},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK", true, true},
      {"GET /etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", false, true},
      {"POST / HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", true, true},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "HTTP/1.1 413 Content Too Large", true, true},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 413 Content Too Large", true, true},
      {"GET /\r\n\r\n", "HTTP/1.1 400 Bad Request", true, true},
      {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", "HTTP/1.1 400 Bad Request", true, true},
  };
  for (const auto& c : cases) {
    const auto answer = AnswerRequest(c.head, kPaths, kRender);
    EXPECT_EQ(answer.bytes.substr(0, answer.bytes.find("\r\n")), c.status) << c.head;
    // No case here is an HTTP/1.0 client asking to be kept, the one kind that is told keep-alive.
    EXPECT_EQ(answer.bytes.find("keep-alive"), std::string::npos) << c.head;
    EXPECT_EQ(answer.close, c.close) << c.head;
    EXPECT_EQ(answer.bytes.find("Connection: close") != std::string::npos, c.close) << c.head;
    const std::string body = answer.bytes.substr(answer.bytes.find("\r\n\r\n") + 4);
    EXPECT_EQ(!body.empty(), c.body) << c.head;
  }
  std::string many = "GET / HTTP/1.1\r\n";
  // Counting from 0 through MaxHeaderLines adds one line more than the bound.
  for (std::size_t i = 0; i <= env::HttpServer::MaxHeaderLines; ++i) many += "X-" + std::to_string(i) + ": y\r\n";
  EXPECT_EQ(AnswerRequest(many + "\r\n", kPaths, kRender).bytes.substr(0, 12), "HTTP/1.1 431");
}

// A client that keeps its connection is told what becomes of it, so that
// none waits for a close that does not come, nor sends to one that does:
// HTTP/1.1 keeps it unless asked not to, HTTP/1.0 closes it unless asked
// to keep it, and then says so.
TEST(HttpServer, KeepAliveAsEachVersionsClientsExpectIt) {
  // Connection is read as a list of words in either case, and close wins over keep-alive when both
  // are named.
  const struct {
    std::string head;
    bool close;
    std::string said;  // the Connection header, if any
  } cases[] = {
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", false, "Connection: keep-alive\r\nKeep-Alive: timeout=5"},
      {"GET / HTTP/1.0\r\nConnection: TE, keep-alive\r\n\r\n", false, "Connection: keep-alive\r\nKeep-Alive: timeout=5"},
      {"HEAD / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false, "Connection: keep-alive\r\nKeep-Alive: timeout=5"},
      {"GET /nothing HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false, "Connection: keep-alive\r\nKeep-Alive: timeout=5"},
      {"GET / HTTP/1.0\r\n\r\n", true, "Connection: close"},
      {"GET / HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", true, "Connection: close"},
      {"GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", false, ""},
      {"GET / HTTP/1.1\r\n\r\n", false, ""},
      {"GET / HTTP/1.1\r\nConnection: TE, Close\r\n\r\n", true, "Connection: close"},
  };
  for (const auto& c : cases) {
    const auto answer = AnswerRequest(c.head, kPaths, kRender);
    EXPECT_EQ(answer.close, c.close) << c.head;
    const auto connection = answer.bytes.find("Connection:");
    if (c.said.empty()) {
      EXPECT_EQ(connection, std::string::npos) << c.head;
    } else {
      EXPECT_EQ(answer.bytes.substr(connection, c.said.size()), c.said) << c.head;
    }
    EXPECT_NE(answer.bytes.find("Content-Length: "), std::string::npos) << "where the answer ends: " << c.head;
  }
}

// The page's clients take at most the descriptor limit less what the
// program it serves needs, and never more than MaxConnections.
TEST(HttpServer, PageClientsLeaveTheProgramItsDescriptors) {
  // 48 descriptors are held back: 64 leaves 16 and 56 leaves 8. At 48 or below nothing would be
  // left, yet one client is still allowed.
  const struct {
    std::uint64_t limit;
    std::size_t connections;
  } cases[] = {{1024, env::HttpServer::MaxConnections}, {64, 16}, {56, 8}, {49, 1}, {48, 1}, {8, 1}};
  for (const auto& c : cases) EXPECT_EQ(env::HttpServer::ConnectionsFor(c.limit), c.connections) << c.limit;
}

}  // namespace
