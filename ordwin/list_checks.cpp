/*
 * Splits one list line into fields and measures each against its width, reporting problems in
 * field order, with a missing, lower-case or duplicate call sign last. The call sign is judged as
 * cut and trimmed, since an overlong one is stored only in part. The checker remembers the line on
 * which each call sign first appeared, so one instance has to see the whole list, in line order,
 * for duplicates to name the right line.
 */
#include "ordwin/list_checks.h"

#include <algorithm>

#include "base/cp1252.h"
#include "base/trim.h"
#include "qthfile/station_record.h"

namespace ordwin {
namespace {

using qthfile::StationField;

constexpr int kCallSign = static_cast<int>(StationField::CallSign);

// The fields an answer puts on the air.
bool GoesOnTheAir(int field) {
  switch (static_cast<StationField>(field)) {
    case StationField::Name:
    case StationField::Address:
    case StationField::Postcode:
    case StationField::Town:
    case StationField::CallSign: return true;
    default: return false;
  }
}

std::string Quoted(std::string_view cp1252) { return "\"" + base::Cp1252ToUtf8(cp1252) + "\""; }

// The result always has thirteen views into the line, which must outlive them, so a caller can
// index any field. "A;;B" gives "A", an empty view, "B" and ten more empty ones; text behind a
// thirteenth semicolon is left out.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto semicolon = line.find(';');
    fields.push_back(line.substr(0, semicolon));
    if (semicolon == std::string_view::npos || fields.size() == qthfile::StationFieldCount) break;
    line.remove_prefix(semicolon + 1);
  }
  fields.resize(qthfile::StationFieldCount);
  return fields;
}

}  // namespace

std::string FieldName(int field) {
  switch (static_cast<StationField>(field)) {
    case StationField::Name: return "field 1 (name)";
    case StationField::Address: return "field 3 (address)";
    case StationField::Postcode: return "field 5 (postcode)";
    case StationField::Town: return "field 6 (town)";
    case StationField::CallSign: return "field 11 (call sign)";
    default: return "field " + std::to_string(field);
  }
}

std::vector<ListProblem> ListChecker::Check(std::uint64_t number, std::string_view line) {
  std::vector<ListProblem> problems;
  const auto add = [&](int field, ListProblemKind kind, const std::string& what) {
    problems.push_back({number, field, kind, FieldName(field) + " " + what});
  };
  const auto fields = Fields(line);
  for (int field = 1; field <= static_cast<int>(qthfile::StationFieldCount); ++field) {
    const std::string_view text = fields[static_cast<std::size_t>(field - 1)];
    const std::size_t width = qthfile::StationFieldWidth(field);
    if (text.size() > width) {
      // A cut call sign gets its own kind because the cut changes what the station is found by;
      // elsewhere only text is lost.
      if (field == kCallSign) {
        add(field, ListProblemKind::CallSignTooLong,
            Quoted(text) + " is longer than its " + std::to_string(width) + " characters: cut to " +
                Quoted(text.substr(0, width)) + ", it is never found as asked");
      } else {
        add(field, ListProblemKind::FieldCut,
            Quoted(text) + " is longer than its " + std::to_string(width) + " characters: cut to " +
                Quoted(text.substr(0, width)));
      }
    }
    if (GoesOnTheAir(field)) {
      for (const char reserved : {'|', '~', '{'}) {
        // Only the part within the width counts, as the rest is cut off. A reserved character is
        // reported once per field, however often it occurs.
        if (text.substr(0, width).find(reserved) == std::string_view::npos) continue;
        const char* replacement = reserved == '|' ? "/" : reserved == '~' ? "-" : "(";
        add(field, ListProblemKind::ReservedCharacter,
            Quoted(text) + " holds \"" + std::string(1, reserved) +
                "\", which APRS reserves in messages: it goes on the air as \"" + replacement + "\"");
      }
    }
  }
  const std::string_view call = base::Trim(fields[kCallSign - 1].substr(0, qthfile::StationFieldWidth(kCallSign)));
  // Returning here keeps empty call signs out of the map, so two stations without one are not
  // reported as duplicates of each other.
  if (call.empty()) {
    add(kCallSign, ListProblemKind::CallSignMissing, "is empty: this station is never found");
    return problems;
  }
  if (std::any_of(call.begin(), call.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    add(kCallSign, ListProblemKind::CallSignLowerCase,
        Quoted(call) + " is in lower case: it is found whatever the case, and answered as written");
  }
  const auto [first, added] = first_line_of_call_.try_emplace(base::UpperCp1252(call), number);
  if (!added) {
    add(kCallSign, ListProblemKind::DuplicateCallSign,
        Quoted(call) + " is on line " + std::to_string(first->second) +
            " already: that line answers, this one never");
  }
  return problems;
}

}  // namespace ordwin
