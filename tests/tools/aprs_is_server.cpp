// aprs_is_server PORT SERVERID: a stand-in APRS-IS server on 127.0.0.1:PORT
// for the tests, doing what the real servers do and no more:
// - a banner comment line first; lines end in CR LF when sent, and CR, LF
//   or CR LF when received; a line longer than 510 bytes before its end is
//   dropped;
// - "user CALL pass N vers NAME VERSION [filter ...]" logs in, answered
//   "# logresp CALL verified, server SERVERID" when N is CALL's passcode,
//   "... unverified, ..." otherwise; a second verified login with the same
//   call drops the first connection;
// - a comment line ("# SERVERID keepalive") every 20 s;
// - an unverified client's packets are dropped; a verified client's own
//   packet (its source is the login call) gets the path TCPIP*,qAC,SERVERID;
//   one it gated for another station gets ,qAR,LOGINCALL added (unless the
//   IGate gave its path a q construct already);
// - a packet identical in source, destination and information to one of the
//   last 30 s is dropped; nothing goes back to the client it came from;
// - a message (":ADDRESSEE:text") goes, without any filter, to the client
//   logged in with exactly its addressee, and to every client that gated a
//   packet from that addressee in the last 3 hours. Nothing else is passed on.
// Each packet passed on is printed on standard output ("> CALL: LINE"), each
// login ("login CALL verified|unverified"). Runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "aprs/tnc2.h"
#include "tests/tools/loopback_listener.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Client {
  int fd;
  std::string in;
  std::string call;  // empty until logged in
  bool verified = false;
  bool closing = false;
  bool skipping = false;  // within a line longer than 510 bytes, dropped whole
  std::map<std::string, Clock::time_point> gated;  // source -> when this client gated a packet from it
};

void Send(Client& c, const std::string& line) {
  const std::string bytes = line + "\r\n";
  if (::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) c.closing = true;
}

std::string BaseUpper(std::string call) {
  for (char& ch : call) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return call;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: aprs_is_server PORT SERVERID\n");
    return 2;
  }
  const std::string server_id = argv[2];
  const int listener = testing_support::ListenOnLoopback(std::atoi(argv[1]));
  if (listener < 0) {
    std::perror("aprs_is_server");
    return 1;
  }
  std::list<Client> clients;
  std::deque<std::pair<Clock::time_point, std::string>> recent;  // "SRC>DST:info" of the last 30 s
  auto next_keepalive = Clock::now() + std::chrono::seconds(20);

  const auto handle_line = [&](Client& from, std::string line) {
    if (line.empty()) return;
    if (from.call.empty()) {
      if (line.rfind("user ", 0) != 0) return;
      char call[64] = {}, pass[32] = {};
      if (std::sscanf(line.c_str(), "user %63s pass %31s", call, pass) < 1) return;
      from.call = call;
      const std::string base = BaseUpper(from.call.substr(0, from.call.find('-')));
      from.verified = std::string(pass) == std::to_string(aprs::AprsIsPasscode(base));
      Send(from, "# logresp " + from.call + (from.verified ? " verified" : " unverified") + ", server " + server_id);
      std::printf("login %s %s\n", from.call.c_str(), from.verified ? "verified" : "unverified");
      std::fflush(stdout);
      if (from.verified) {
        for (auto& other : clients) {
          if (&other != &from && other.verified && other.call == from.call) other.closing = true;
        }
      }
      return;
    }
    if (line[0] == '#' || !from.verified) return;
    auto packet = aprs::ParseTnc2(line);
    if (!packet) return;
    const auto now = Clock::now();
    if (packet->source == from.call) {
      packet->digipeaters = {"TCPIP*", "qAC", server_id};
    } else {
      // A packet an IGate gated: its q construct, unless the IGate gave one.
      const bool has_q = std::any_of(packet->digipeaters.begin(), packet->digipeaters.end(), [](const std::string& element) {
        return element.size() == 3 && element[0] == 'q' && element[1] == 'A';
      });
      if (!has_q) {
        packet->digipeaters.push_back("qAR");
        packet->digipeaters.push_back(from.call);
      }
      from.gated[packet->source] = now;
    }
    while (!recent.empty() && now - recent.front().first >= std::chrono::seconds(30)) recent.pop_front();
    const std::string key = packet->source + ">" + packet->destination + ":" + packet->info;
    for (const auto& [at, seen] : recent) {
      if (seen == key) return;  // a duplicate of the last 30 s
    }
    recent.emplace_back(now, key);
    if (packet->info.size() < 11 || packet->info[0] != ':' || packet->info[10] != ':') return;
    std::string addressee = packet->info.substr(1, 9);
    while (!addressee.empty() && addressee.back() == ' ') addressee.pop_back();
    const std::string out = aprs::FormatTnc2(*packet);
    for (auto& to : clients) {
      if (&to == &from || to.call.empty()) continue;
      const auto gated = to.gated.find(addressee);
      const bool heard_recently = gated != to.gated.end() && now - gated->second < std::chrono::hours(3);
      if (to.call == addressee || heard_recently) {
        Send(to, out);
        std::printf("> %s: %s\n", to.call.c_str(), out.c_str());
        std::fflush(stdout);
      }
    }
  };

  for (;;) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 1000);
    if (Clock::now() >= next_keepalive) {
      for (auto& c : clients) Send(c, "# " + server_id + " keepalive");
      next_keepalive += std::chrono::seconds(20);
    }
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        clients.push_back(Client{fd, {}, {}, false, false, false, {}});
        Send(clients.back(), "# aprs_is_server stand-in for the tests");
      }
    }
    std::size_t i = 1;
    for (auto& c : clients) {
      if (i >= fds.size()) break;
      if (!(fds[i++].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[4096];
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        c.closing = true;
        continue;
      }
      c.in.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = c.in.find_first_of("\r\n")) != std::string::npos;) {
        std::string line = c.in.substr(0, end);
        c.in.erase(0, end + 1);
        if (line.size() <= 510 && !c.skipping) handle_line(c, std::move(line));
        c.skipping = false;
      }
      if (c.in.size() > 510) {  // an over-long line is dropped whole
        c.in.clear();
        c.skipping = true;
      }
    }
    for (auto it = clients.begin(); it != clients.end();) {
      if (it->closing) {
        ::close(it->fd);
        it = clients.erase(it);
      } else {
        ++it;
      }
    }
  }
}
