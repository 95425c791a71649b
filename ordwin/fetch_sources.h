// ordwin --fetch: each source that names its address is fetched to a new
// file beside its own (PATH.new), with a conditional request (nothing is
// downloaded when the list did not change), bounded in size and time; a
// download that is no list (an HTML page, a zip source that is no zip
// file) is refused at once. The compile checks what waits and only then
// takes it (ordwin/callbook_sources.h). A failed fetch keeps the old file
// and says which source, what failed, and that the old file is kept. The
// transfer itself is a Fetcher (ordwin/https_fetch.h: libcurl).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ordwin/command_line.h"
#include "ordwin/fetch_state.h"
#include "ordwin/sources.h"

namespace ordwin {

struct FetchRequest {
  std::string url;
  std::string to;  // the file the body is written to (made anew)
  // What the last download was, for a conditional request: its validators,
  // else the time of the file in hand (0: none, the list is fetched whole).
  std::string etag, last_modified;
  std::int64_t newer_than = 0;
  FetchLimits limits;
};

struct FetchResponse {
  enum class Result { Unchanged, Downloaded, Failed };
  Result result = Result::Failed;
  std::string why;  // Failed: what went wrong, as the operator reads it
  std::string etag, last_modified, content_type;
  std::int64_t file_time = 0;  // Last-Modified as seconds since 1970; 0: not sent
  std::uint64_t bytes = 0;
};

using Fetcher = std::function<FetchResponse(const FetchRequest&)>;

struct SourceFetched {
  Source source;
  FetchState state;  // as kept after this fetch
  bool failed = false;
  std::string said;  // one line for the operator: which source, what happened, what is kept
};

// now: seconds since 1970 (UTC), kept as the fetch's time. Sources
// without an address are passed over.
std::vector<SourceFetched> FetchSources(const std::vector<Source>& sources, const Fetcher& fetcher,
                                        const FetchLimits& limits, std::int64_t now);

// Why a download is no list of its kind (served as an HTML page, or a zip
// source that is no zip file); empty when it may be one.
std::string NotAList(const Source& source, const std::string& content_type, const std::string& first_bytes);

}  // namespace ordwin
