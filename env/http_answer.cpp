// The answer to a request's head, apart from any connection: what the
// page's server writes back, and whether the connection stays.
#include <algorithm>
#include <cctype>

#include "base/trim.h"
#include "env/http_server.h"

namespace env {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view TrimSpaces(std::string_view text) { return base::Trim(text, " \t\r"); }

// How the connection goes on after an answer: closed at once (said, so
// that no client waits for more), kept as HTTP/1.1 keeps it by default,
// or kept for an HTTP/1.0 client that asked to keep it (said, as such a
// client waits for the close otherwise).
enum class After { Close, KeepAlive, KeepAliveSaid };

std::string Response(int status, const char* reason, const std::string& type, const std::string& body,
                     bool with_body, After after, const char* extra = "") {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  r += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
  r += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; img-src 'self'\r\n";
  r += extra;
  if (after == After::Close) r += "Connection: close\r\n";
  if (after == After::KeepAliveSaid) {
    r += "Connection: keep-alive\r\nKeep-Alive: timeout=" + std::to_string(HttpServer::HeadSeconds) + "\r\n";
  }
  r += "\r\n";
  if (with_body) r += body;
  return r;
}

HttpAnswer Refuse(int status, const char* reason, const char* extra = "") {
  return {Response(status, reason, "text/plain; charset=utf-8", std::string(reason) + "\n", true, After::Close, extra),
          true};
}

}  // namespace

std::size_t HeadEnd(std::string_view in) {
  const auto crlf = in.find("\r\n\r\n");
  const auto lf = in.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf + 2 <= lf)) return crlf + 4;
  return lf + 2;
}

HttpAnswer AnswerHeadTooLarge() { return Refuse(431, "Request Header Fields Too Large"); }

HttpAnswer AnswerRequest(std::string_view head, const std::vector<std::string>& paths,
                         const HttpServer::Render& render) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < head.size();) {
    const auto end = head.find('\n', start);
    const auto line = TrimSpaces(head.substr(start, end == std::string_view::npos ? end : end - start));
    if (line.empty()) break;
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lines.empty()) return Refuse(400, "Bad Request");
  if (lines.size() > HttpServer::MaxHeaderLines + 1) return AnswerHeadTooLarge();
  const std::string_view request = lines[0];
  const auto first_space = request.find(' ');
  const auto last_space = request.rfind(' ');
  if (first_space == std::string_view::npos || last_space == first_space) return Refuse(400, "Bad Request");
  const std::string_view method = request.substr(0, first_space);
  const std::string_view target = request.substr(first_space + 1, last_space - first_space - 1);
  const std::string_view version = request.substr(last_space + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refuse(400, "Bad Request");
  if (method != "GET" && method != "HEAD") return Refuse(405, "Method Not Allowed", "Allow: GET, HEAD\r\n");
  // HTTP/1.1 keeps a connection unless it says "close"; HTTP/1.0 closes
  // it unless it says "keep-alive" (ab -k, monitoring agents).
  bool says_close = false, says_keep_alive = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos) return Refuse(400, "Bad Request");
    const std::string name = Lower(TrimSpaces(lines[i].substr(0, colon)));
    const std::string value = Lower(TrimSpaces(lines[i].substr(colon + 1)));
    // The page takes no body: a request that brings one is refused.
    if ((name == "content-length" && value != "0") || name == "transfer-encoding") {
      return Refuse(413, "Content Too Large");
    }
    if (name == "connection") {
      for (std::size_t start = 0; start <= value.size();) {
        const auto comma = std::min(value.find(',', start), value.size());
        const auto option = TrimSpaces(std::string_view(value).substr(start, comma - start));
        says_close = says_close || option == "close";
        says_keep_alive = says_keep_alive || option == "keep-alive";
        start = comma + 1;
      }
    }
  }
  const bool old_client = version == "HTTP/1.0";
  const bool close = says_close || (old_client && !says_keep_alive);
  const After after = close ? After::Close : old_client ? After::KeepAliveSaid : After::KeepAlive;
  const std::string path(target.substr(0, target.find('?')));
  const bool with_body = method == "GET";
  const bool served = std::find(paths.begin(), paths.end(), path) != paths.end();
  const auto page = served ? render(path) : std::nullopt;
  if (!page) return {Response(404, "Not Found", "text/plain; charset=utf-8", "not found\n", with_body, after), close};
  return {Response(200, "OK", page->content_type, page->body, with_body, after), close};
}

}  // namespace env
