// A synthetic national callbook, the same for every run: N stations, one
// ";"-separated line each, windows-1252 text with accented letters, realistic
// field lengths, some fields longer than their width and some lines with
// more than 13 fields. Every station has its own call sign.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// The call sign of station i (from 0): unique for i below 91 million.
std::string CallSign(std::uint64_t i);

// Line i of the list, without its line end.
std::string CallbookLine(std::uint64_t i);

}  // namespace bench
