/*
 * Keeps a list's fetch state in a small text file beside it and derives the names of the list's
 * companion files. Reading and writing share one table of keys and fields, so a text field added
 * there is handled both ways; the numeric time is handled apart.
 */
#include "ordwin/fetch_state.h"

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "base/replacement_file.h"

namespace ordwin {
namespace {

// Each kept value by its key, in the file's order.
std::vector<std::pair<std::string, std::string*>> Values(FetchState& state) {
  // The pointers lead into the caller's state, which must outlive the result.
  return {{"url", &state.url},         {"etag", &state.etag},         {"last-modified", &state.last_modified},
          {"outcome", &state.outcome}, {"said", &state.said},         {"download", &state.download},
          {"download-said", &state.download_said}};
}

}  // namespace

std::string BesidePath(const std::string& path, const std::string& what) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot in a folder's name or at the start of the file name begins no extension: ".zip" gives
  // ".zip.new". Without a slash, npos + 1 wraps to 0, which covers that case.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) {
    return path + "." + what;
  }
  return path.substr(0, dot) + "." + what + path.substr(dot);
}

FetchState ReadFetchState(const std::string& path) {
  FetchState state;
  std::ifstream in(FetchStatePath(path), std::ios::binary);
  auto values = Values(state);
  for (std::string line; std::getline(in, line) && line.size() < 4096;) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
    if (key == "attempted") state.attempted = std::strtoll(value.c_str(), nullptr, 10);
    for (auto& [name, field] : values) {
      if (name == key) *field = value;
    }
  }
  return state;
}

base::Status WriteFetchState(const std::string& path, const FetchState& state) {
  FetchState copy = state;
  std::string text = "attempted\t" + std::to_string(copy.attempted) + "\n";
  for (const auto& [name, field] : Values(copy)) {
    // The cap keeps a written line under the 4096 at which reading stops.
    std::string value = field->substr(0, 2000);
    for (char& c : value) {
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    text += name + "\t" + value + "\n";
  }
  return base::ReplaceFileContent(FetchStatePath(path), text);
}

}  // namespace ordwin
