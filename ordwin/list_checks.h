// What is wrong with a station list's line, as the operator needs to hear
// it before the station answers from it: a call sign that cannot be found
// as written (cut at the field's width, missing, listed twice), one in
// lower case, characters APRS reserves in message text, and fields cut at
// their width. The station file is written the same either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ordwin/station_list.h"

namespace ordwin {

enum class ListProblemKind {
  CallSignMissing,    // never found
  CallSignTooLong,    // cut to 7 characters, and never found as asked
  CallSignLowerCase,  // found whatever the case, answered as written
  DuplicateCallSign,  // the first record answers, this one never
  ReservedCharacter,  // '|', '~' or '{': replaced on the air
  FieldCut,           // longer than its field: cut
  TooManyFields,      // more than 13 fields that hold text: a ";" inside a field, most likely
};
inline constexpr int ListProblemKinds = 7;

struct ListProblem {
  std::uint64_t line = 0;
  int field = 0;  // 1 to 13
  ListProblemKind kind{};
  std::string message;  // UTF-8, naming the field and the value
};

// "field 11 (call sign)", "field 4".
std::string FieldName(int field);

class ListChecker {
 public:
  // About how many lines to expect (a file's size over the shortest line):
  // room taken ahead, so that a large list is not copied as it grows. Pages
  // never written cost no memory.
  void Expect(std::size_t lines);
  // The problems of line `number` (windows-1252, without its line end),
  // but for a call listed twice: that is known once every line is read.
  // named: false when its problems are counted only (their message empty).
  std::vector<ListProblem> Check(std::uint64_t number, std::string_view line, bool named = true);
  // The same from the line split already (ordwin/station_list.h).
  std::vector<ListProblem> Check(std::uint64_t number, std::string_view line, const LineFields& fields,
                                 bool named = true);
  // The calls listed on an earlier line already, in the order of their
  // lines: the first `named` of them (all are counted in *total).
  std::vector<ListProblem> Finish(std::size_t named, std::int64_t* total);
  std::vector<ListProblem> Finish() {
    std::int64_t total = 0;
    return Finish(static_cast<std::size_t>(-1), &total);
  }

 private:
  // Each call of letters, digits, "-" and "/" (nearly every one) as 38 bits
  // beside its line's 26, in one 64-bit word: a million stations cost 8 MB,
  // grouped by call once at the end. The rest, and lines past 2^26, by their text.
  std::vector<std::uint64_t> packed_calls_;
  std::unordered_map<std::string, std::uint64_t> other_calls_;  // stored call, upper case
  std::vector<ListProblem> other_duplicates_;
};

}  // namespace ordwin
