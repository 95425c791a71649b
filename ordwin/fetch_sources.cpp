/*
 * Asks the server of each source that has an address whether its list changed, puts a new one
 * beside the old as the download waiting, and records how it went. The kept state decides which
 * condition goes into the request. The fetcher writes the body to a .part file, whose content type
 * and first bytes are screened before a rename gives it its waiting name. The list in use is not
 * touched here. A failure is noted in that source's result, and the loop goes on to the next
 * source.
 */
#include "ordwin/fetch_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace ordwin {
namespace {

// When path's file was last written, seconds since 1970; 0: no such file.
std::int64_t FileTime(const std::string& path) {
  // Whatever makes stat fail gives 0, so callers use the result both as a date and as a test that
  // the file is there.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
}

std::string DayOf(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

std::string SizeText(std::uint64_t bytes) {
  char text[32];
  // 1048575 is shown as "1048575 bytes", 1048576 as "1.0 MB".
  if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return text;
}

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for the negative values a plain char may hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FirstBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(512, '\0');
  // A file shorter than 512 bytes makes read fail, but gcount still tells how many bytes came; a
  // file that cannot be opened gives an empty string.
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// What stays in place of a list that could not be fetched.
std::string KeptText(const std::string& path) {
  const auto time = FileTime(path);
  return time ? path + " (of " + DayOf(time) + ") is kept" : "there is no older " + path + " to keep";
}

}  // namespace

std::string NotAList(const Source& source, const std::string& content_type, const std::string& first_bytes) {
  // "Text/HTML; charset=utf-8" becomes "text/html"; without a semicolon find gives npos and the
  // whole type is taken.
  const std::string type = Lower(content_type.substr(0, content_type.find(';')));
  const bool zip = source.path.ends_with(".zip");
  // A text type of whatever kind rules out a zip source; other sources may be text/plain, so for
  // them just the HTML types count.
  if (type == "text/html" || type == "application/xhtml+xml" || (zip && type.starts_with("text/"))) {
    return "the server sent " + type + ", not the list (an error page, or a login page between you and it?)";
  }
  if (zip) {
    if (!first_bytes.starts_with(std::string("PK\x03\x04", 4))) return "what the server sent is no zip file";
    return "";
  }
  // A UTF-8 byte order mark and white space may come before the markup. at stops at the size at
  // the latest, so substr below cannot throw.
  std::size_t at = first_bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (at < first_bytes.size() && std::isspace(static_cast<unsigned char>(first_bytes[at]))) ++at;
  // 14 is the length of "<!doctype html", the longer of the two openings looked for.
  const std::string start = Lower(first_bytes.substr(at, 14));
  if (start.starts_with("<!doctype html") || start.starts_with("<html")) {
    return "what the server sent is an HTML page, not the list";
  }
  return "";
}

std::vector<SourceFetched> FetchSources(const std::vector<Source>& sources, const Fetcher& fetcher,
                                        const FetchLimits& limits, std::int64_t now) {
  std::vector<SourceFetched> fetched;
  for (const auto& source : sources) {
    if (source.url.empty()) continue;
    SourceFetched result{source, ReadFetchState(source.path), false, ""};
    FetchState& state = result.state;
    // Validators got from another address say nothing about this one, so a changed address starts
    // from an empty state.
    if (state.url != source.url) state = FetchState{source.url, "", "", 0, "", "", "", ""};
    // The .part file is removed before the transfer, because HttpsFetch creates it with O_EXCL,
    // and again afterwards, so that a failed body does not stay behind.
    FetchRequest request{source.url, source.path + ".part", "", "", 0, limits};
    // Validators only while what they describe is in hand: the download
    // waiting, the one refused (the same file is no better a second time),
    // or the list taken.
    const std::string waiting = DownloadPath(source.path);
    // If the state says "waiting" but l_amat.new.zip is gone, sending its ETag could bring
    // "unchanged" with nothing to compile; the time of l_amat.zip is used instead.
    const bool in_hand = state.download == "waiting" ? FileTime(waiting) != 0
                         : state.download == "refused" ? true
                                                      : FileTime(source.path) != 0;
    if (in_hand && (!state.etag.empty() || !state.last_modified.empty())) {
      request.etag = state.etag;
      request.last_modified = state.last_modified;
    } else {
      // The waiting download is preferred to the list as the newer of what is in hand; with
      // neither file the time is 0 and the request is unconditional.
      request.newer_than = FileTime(FileTime(waiting) ? waiting : source.path);
    }
    ::unlink(request.to.c_str());
    FetchResponse response = fetcher(request);
    if (response.result == FetchResponse::Result::Downloaded) {
      // Turning the result into Failed sends it through the ordinary failure case below, which
      // leaves the kept validators and the download's fate as they were.
      if (const auto why = NotAList(source, response.content_type, FirstBytes(request.to)); !why.empty()) {
        response.result = FetchResponse::Result::Failed;
        response.why = why;
      }
    }
    state.attempted = now;
    const std::string where = source.kind + " " + source.url + ": ";
    switch (response.result) {
      case FetchResponse::Result::Unchanged:
        state.outcome = "unchanged";
        state.said = "unchanged" + (state.last_modified.empty() ? "" : " since " + state.last_modified);
        result.said = where + state.said + (state.download == "refused"
                                                ? ": the list published is the one refused (" + state.download_said +
                                                      "); " + KeptText(source.path)
                                                : state.download == "waiting" ? "; the download waiting is checked when "
                                                                                "the callbook is compiled"
                                                                              : "; " + source.path + " is kept");
        break;
      case FetchResponse::Result::Failed:
        result.failed = true;
        state.outcome = "failed";
        state.said = response.why;
        result.said = where + "failed: " + response.why + "; " + KeptText(source.path);
        break;
      case FetchResponse::Result::Downloaded: {
        // Dated as the server dated it, as curl -R does: a list without a
        // date of its own is dated by its file.
        if (response.file_time > 0) {
          // The first entry is the access time, the second the modification time, which FileTime
          // reads for the next request and for messages.
          const timespec times[2] = {{static_cast<std::time_t>(now), 0}, {static_cast<std::time_t>(response.file_time), 0}};
          ::utimensat(AT_FDCWD, request.to.c_str(), times, 0);
        }
        // Both names are in the same directory, so the rename replaces an earlier waiting download
        // in one step and no half-written file bears the waiting name.
        if (::rename(request.to.c_str(), waiting.c_str()) != 0) {
          result.failed = true;
          state.outcome = "failed";
          state.said = "cannot put the download in place as " + waiting + ": " + std::strerror(errno);
          result.said = where + "failed: " + state.said + "; " + KeptText(source.path);
          break;
        }
        // The validators change only after the rename succeeded: they must describe the file in
        // place, or the next request could be answered "unchanged" for a list that never arrived.
        state.etag = response.etag;
        state.last_modified = response.last_modified;
        state.outcome = "downloaded";
        state.download = "waiting";
        state.download_said.clear();
        state.said = SizeText(response.bytes) +
                     (response.file_time > 0 ? ", of " + DayOf(response.file_time) : std::string());
        result.said = where + "downloaded " + state.said + " to " + waiting +
                      ": it takes the place of " + source.path + " once the compile has checked it";
        break;
      }
    }
    ::unlink(request.to.c_str());
    // Written whatever the outcome, so that the time and reason of a failure are kept too. If it
    // cannot be written the source counts as failed, even when its download is in place.
    if (auto kept = WriteFetchState(source.path, state); !kept) {
      result.failed = true;
      result.said += "; and " + kept.error().message();
    }
    fetched.push_back(std::move(result));
  }
  return fetched;
}

}  // namespace ordwin
