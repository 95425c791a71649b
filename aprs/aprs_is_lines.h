// The APRS-IS client protocol's text: the login line, the server's login
// response, and the lines cut from the byte stream. A server may end a line
// with CR, LF or CR LF; a client ends each with CR LF, at most
// AprsIsMaxLine bytes before it. Lines starting with "#" are the server's
// comments (its banner, keepalives, the login response).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace aprs {

inline constexpr std::size_t AprsIsMaxLine = 510;

// "user CALL pass PASSCODE vers SOFTWARE VERSION[ filter FILTER]".
std::string AprsIsLoginLine(std::string_view call, int passcode, std::string_view software,
                            std::string_view version, std::string_view filter);

// "# logresp CALL verified, server SERVERID" (or "unverified").
struct AprsIsLoginResponse {
  std::string call;
  bool verified = false;
  std::string server;  // empty when the line names none
};
std::optional<AprsIsLoginResponse> ParseAprsIsLoginResponse(std::string_view line);

// Cuts a byte stream into lines in constant memory. A line longer than
// AprsIsMaxLine is skipped whole and counted; empty lines (the LF of a
// CR LF) are passed over.
class AprsIsLineReader {
 public:
  template <typename OnLine>
  void Feed(std::string_view bytes, OnLine&& on_line) {
    for (char c : bytes) {
      if (c == '\r' || c == '\n') {
        if (!overlong_ && !line_.empty()) on_line(std::string_view(line_));
        line_.clear();
        overlong_ = false;
        continue;
      }
      if (overlong_) continue;
      if (line_.size() == AprsIsMaxLine) {
        overlong_ = true;
        ++overlong_lines_;
        line_.clear();
        continue;
      }
      line_ += c;
    }
  }
  std::uint64_t overlong_lines() const { return overlong_lines_; }

 private:
  std::string line_;
  bool overlong_ = false;
  std::uint64_t overlong_lines_ = 0;
};

}  // namespace aprs
