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
  // The problems of line `number` (windows-1252, without its line end).
  std::vector<ListProblem> Check(std::uint64_t number, std::string_view line);

 private:
  std::unordered_map<std::string, std::uint64_t> first_line_of_call_;  // stored call, upper case
};

}  // namespace ordwin
