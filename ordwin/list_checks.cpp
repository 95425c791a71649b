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

std::string Characters(std::size_t n) { return std::to_string(n) + (n == 1 ? " character" : " characters"); }

std::string Quoted(std::string_view cp1252) { return "\"" + base::Cp1252ToUtf8(cp1252) + "\""; }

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
  // A ";" inside a field moves every field after it one place: that is the
  // problem, and what follows from it (a call sign empty, field 12 too
  // long) would only hide it. A last ";" with nothing after it is no field,
  // unless the fields before it show the move (the call sign empty, its
  // text in field 12).
  const auto fields = Fields(line);
  const auto field_count = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')) + 1;
  const bool moved = field_count > qthfile::StationFieldCount && base::Trim(fields[kCallSign - 1]).empty() &&
                     fields[kCallSign].size() > qthfile::StationFieldWidth(kCallSign + 1);
  if (moved) {
    problems.push_back({number, static_cast<int>(qthfile::StationFieldCount), ListProblemKind::TooManyFields,
                        "has " + std::to_string(field_count) + " fields, not " +
                            std::to_string(qthfile::StationFieldCount) +
                            ": a \";\" inside a field? Every field after it moved one place"});
    return problems;
  }
  if (field_count - (line.ends_with(';') ? 1 : 0) > qthfile::StationFieldCount) {
    problems.push_back({number, static_cast<int>(qthfile::StationFieldCount), ListProblemKind::TooManyFields,
                        "has " + std::to_string(field_count) + " fields, not " +
                            std::to_string(qthfile::StationFieldCount) + ": what follows field 13 is dropped"});
  }
  for (int field = 1; field <= static_cast<int>(qthfile::StationFieldCount); ++field) {
    const std::string_view text = fields[static_cast<std::size_t>(field - 1)];
    const std::size_t width = qthfile::StationFieldWidth(field);
    if (text.size() > width) {
      if (field == kCallSign) {
        // A call with an SSID is found by its base call whatever SSID is asked.
        const auto dash = text.find('-');
        const std::string hint = dash != std::string_view::npos && dash > 0 && dash <= width
                                     ? "; list its base call " + Quoted(text.substr(0, dash)) +
                                           " instead: a question for it with any SSID finds that"
                                     : "";
        add(field, ListProblemKind::CallSignTooLong,
            Quoted(text) + " is longer than its " + Characters(width) + ": cut to " +
                Quoted(text.substr(0, width)) + ", it is never found as asked" + hint);
      } else {
        add(field, ListProblemKind::FieldCut,
            Quoted(text) + " is longer than its " + Characters(width) + ": cut to " +
                Quoted(text.substr(0, width)));
      }
    }
    if (GoesOnTheAir(field)) {
      for (const char reserved : {'|', '~', '{'}) {
        if (text.substr(0, width).find(reserved) == std::string_view::npos) continue;
        const char* replacement = reserved == '|' ? "/" : reserved == '~' ? "-" : "(";
        add(field, ListProblemKind::ReservedCharacter,
            Quoted(text) + " holds \"" + std::string(1, reserved) +
                "\", which APRS reserves in messages: it goes on the air as \"" + replacement + "\"");
      }
    }
  }
  const std::string_view call = base::Trim(fields[kCallSign - 1].substr(0, qthfile::StationFieldWidth(kCallSign)));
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
