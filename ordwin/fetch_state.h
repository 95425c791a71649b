// What ordwin keeps beside a list it fetches (PATH.fetch): the last
// download's validators, for a conditional request next time (nothing is
// downloaded when the list did not change), the last fetch's outcome, and
// the last download's fate once the compile checked it. Beside PATH too:
// the download waiting to be checked (PATH.new, l_amat.new.zip) and the
// one refused (l_amat.refused.zip), kept to be looked at. "key TAB value"
// lines.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace ordwin {

struct FetchState {
  std::string url;                  // the address the validators are of
  std::string etag, last_modified;  // as the server sent them with the last download
  std::int64_t attempted = 0;       // the last fetch, seconds since 1970 (UTC); 0: none
  std::string outcome;              // "unchanged", "downloaded", "failed"
  std::string said;                 // what the last fetch said (why it failed)
  std::string download;             // the last download: "waiting", "taken", "refused"
  std::string download_said;        // why it was refused
};

// A name beside path's, ".what" before its extension, so that the file is
// read as path is: l_amat.zip's download waiting is l_amat.new.zip.
std::string BesidePath(const std::string& path, const std::string& what);
inline std::string FetchStatePath(const std::string& path) { return path + ".fetch"; }
inline std::string DownloadPath(const std::string& path) { return BesidePath(path, "new"); }
inline std::string RefusedPath(const std::string& path) { return BesidePath(path, "refused"); }

// Of path's list; empty when none is kept (or it cannot be read).
FetchState ReadFetchState(const std::string& path);
base::Status WriteFetchState(const std::string& path, const FetchState& state);

}  // namespace ordwin
