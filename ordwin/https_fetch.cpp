/*
 * Carries out one HTTPS transfer with libcurl and turns its many ways of ending into a
 * FetchResponse. While curl_easy_perform runs, OnBody writes the body to the new file and OnHeader
 * gathers the status line and validators, both into one Transfer. Afterwards the causes are
 * examined from the most specific to the most general, since libcurl's own code often tells less
 * than the Transfer does. A failed transfer may leave a partial file at request.to, which the
 * caller removes.
 */
#include "ordwin/https_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace ordwin {
namespace {

// A stall: less than a byte a second for a minute.
constexpr long kStallSeconds = 60;
// Bounds the connection phase alone; the whole transfer has its own limit from the request.
constexpr long kConnectSeconds = 30;

// What the callbacks share with HttpsFetch. The descriptor is borrowed: the UniqueFd in HttpsFetch
// owns it.
struct Transfer {
  int fd = -1;
  std::uint64_t written = 0, limit = 0;
  bool too_large = false, write_failed = false;
  int write_errno = 0;
  std::string status_line, etag, last_modified;  // of the last response (after redirects)
};

// libcurl takes a return value other than the number of bytes given as an error and ends the
// transfer; the flags set here keep the actual cause for HttpsFetch.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Tested before writing, so the file never exceeds the limit: with a limit of 1048576 and
  // 1040000 written, a piece of 16384 is refused whole. Reaching the limit exactly is allowed.
  if (t->written + bytes > t->limit) {
    t->too_large = true;
    return 0;  // stops the transfer
  }
  // write may take fewer bytes than asked, so the rest is offered again from where it stopped; an
  // interrupted call is simply repeated.
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t n = ::write(t->fd, data + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      t->write_failed = true;
      t->write_errno = errno;
      return 0;
    }
    done += static_cast<std::size_t>(n);
  }
  t->written += bytes;
  return bytes;
}

// Called by libcurl once per header line, which is not null-terminated; hence the string_view with
// an explicit length.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect): what the last one said is what counts.
    t->status_line = std::string(line);
    // Without this, a redirect's ETag would be kept for a final response that sent none.
    t->etag.clear();
    t->last_modified.clear();
  }
  const auto value = [&](std::string_view name) -> std::optional<std::string> {
    // Header names are compared without regard to case, as HTTP/2 sends them in lower case. The
    // name includes its colon, and a line with nothing after it is passed over.
    if (line.size() <= name.size() || ::strncasecmp(line.data(), name.data(), name.size()) != 0) return std::nullopt;
    std::string_view v = line.substr(name.size());
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return std::string(v.substr(0, 512));
  };
  if (const auto etag = value("etag:")) t->etag = *etag;
  if (const auto modified = value("last-modified:")) t->last_modified = *modified;
  return size * count;
}

// "404 Not Found" of "HTTP/1.1 404 Not Found".
std::string StatusOf(const std::string& line, long code) {
  // HTTP/2 has no reason phrase, so "HTTP/2 404" gives just "404"; a line without a space falls
  // back to the numeric code.
  const auto space = line.find(' ');
  return space == std::string::npos ? std::to_string(code) : line.substr(space + 1, 80);
}

FetchResponse Failed(std::string why) {
  FetchResponse response;
  response.why = std::move(why);
  return response;
}

}  // namespace

FetchResponse HttpsFetch(const FetchRequest& request) {
  static std::once_flag initialised;
  // The global set-up has to come before the first handle and is not repeated for later sources.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // O_EXCL makes the open fail if the file already exists, so the caller must remove a leftover
  // first.
  base::UniqueFd file(::open(request.to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file.valid()) {
    // Saved at once, because building the message may change errno.
    const int error = errno;
    return Failed("cannot write " + request.to + ": " + std::strerror(error) +
                  (error == EROFS || error == EACCES ? " (the package's velmo-callbook-fetch writes only in "
                                                       "/var/lib/velmo/callbook: keep the fetched lists there)"
                                                     : ""));
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Failed("libcurl could not start a transfer");
  Transfer t;
  t.fd = file.get();
  t.limit = static_cast<std::uint64_t>(request.limits.max_mib) * 1024 * 1024;
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(request.limits.max_seconds));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // Stops a transfer whose declared length is too large before its body comes; OnBody catches one
  // that declares no length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limit));
  curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "ordwin/" VELMO_VERSION " (velmo)");
  // The buffer must live as long as the transfer can write to it; it stays empty if libcurl has no
  // detail to add.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  if (!request.limits.ca_file.empty()) {
    // Only this file's certificates: not the system's as well.
    curl_easy_setopt(c, CURLOPT_CAINFO, request.limits.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  // The list is released to curl_slist_append and its result is taken back, so it has one owner
  // throughout. libcurl does not copy it, so it must last until the transfer is done.
  const auto add = [&](const std::string& header) { headers.reset(curl_slist_append(headers.release(), header.c_str())); };
  if (!request.etag.empty()) add("If-None-Match: " + request.etag);
  if (!request.last_modified.empty()) add("If-Modified-Since: " + request.last_modified);
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // The file's time is a substitute for validators, used when neither is there; together they
  // would set two conditions.
  if (request.etag.empty() && request.last_modified.empty() && request.newer_than > 0) {
    curl_easy_setopt(c, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
    curl_easy_setopt(c, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(request.newer_than));
  }

  const CURLcode done = curl_easy_perform(c);
  long code = 0, unmet = 0;
  // -1 stands for unknown, both for the time and for the length.
  curl_off_t file_time = -1, length = -1;
  char* type = nullptr;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  curl_easy_getinfo(c, CURLINFO_CONDITION_UNMET, &unmet);
  curl_easy_getinfo(c, CURLINFO_FILETIME_T, &file_time);
  curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
  curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  const std::string detail = error[0] ? error : curl_easy_strerror(done);
  const std::string mib = std::to_string(request.limits.max_mib) + " MiB";
  // Has to come before the length check: a transfer stopped by OnBody has also written less than
  // declared and would be reported as cut short.
  if (t.too_large || done == CURLE_FILESIZE_EXCEEDED) {
    return Failed("stopped: it is larger than " + mib + " (--max-size)");
  }
  if (t.write_failed) return Failed("cannot write " + request.to + ": " + std::strerror(t.write_errno));
  // A transfer that ended before the length the server declared was cut
  // short, however the TLS library words the end (OpenSSL 3.5 reports an
  // unexpected end of the stream, not a partial file).
  if (done != CURLE_OK && done != CURLE_OPERATION_TIMEDOUT && length > 0 &&
      t.written < static_cast<std::uint64_t>(length)) {
    // With 5000 bytes declared and 3000 written this says "3000 of 5000". Timeouts are left out
    // above because they have their own message below.
    return Failed("cut short: " + std::to_string(t.written) + " of " + std::to_string(length) + " bytes came");
  }
  switch (done) {
    case CURLE_OK: break;
    case CURLE_OPERATION_TIMEDOUT:
      // One libcurl code covers the connect, total and stall limits; no status and no bytes means
      // that the server never answered.
      return Failed(t.written == 0 && code == 0 ? "no answer in time: " + detail
                                                : "stopped after " + std::to_string(t.written) +
                                                      " bytes: not done within --max-time " +
                                                      std::to_string(request.limits.max_seconds) +
                                                      " s, or stalled for " + std::to_string(kStallSeconds) + " s");
    case CURLE_PARTIAL_FILE:
      return Failed("cut short: " + std::to_string(t.written) + " of " +
                    (length >= 0 ? std::to_string(length) : std::string("the")) + " bytes came");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return Failed("the server's certificate is not trusted: " + detail);
    case CURLE_COULDNT_RESOLVE_HOST: return Failed("the server's name is not found (no network?): " + detail);
    case CURLE_UNSUPPORTED_PROTOCOL: return Failed("refused: it is fetched over HTTPS only: " + detail);
    default: return Failed(detail);
  }
  FetchResponse response;
  response.etag = t.etag;
  response.last_modified = t.last_modified;
  response.content_type = type ? type : "";
  response.file_time = file_time > 0 ? static_cast<std::int64_t>(file_time) : 0;
  response.bytes = t.written;
  // 304 is the server's own answer; unmet also covers a server that ignored the time condition and
  // sent a list no newer, whose body libcurl drops.
  if (code == 304 || unmet) {
    response.result = FetchResponse::Result::Unchanged;
    return response;
  }
  // libcurl counts an error page as a successful transfer, so its body may already be in the file;
  // the status decides.
  if (code != 200) return Failed("the server answered " + StatusOf(t.status_line, code));
  // Synced before success is reported, since the caller then renames the file and records its
  // validators as those of a complete download.
  if (::fsync(file.get()) != 0) return Failed("cannot write " + request.to + ": " + std::strerror(errno));
  response.result = FetchResponse::Result::Downloaded;
  return response;
}

}  // namespace ordwin
