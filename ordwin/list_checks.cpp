#include "ordwin/list_checks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "base/cp1252.h"
#include "base/trim.h"
#include "qthfile/station_record.h"
#include "ordwin/station_list.h"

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

// A call's characters in base 40: 0 ends it, then digits, letters (either
// case: a call is found whatever its case), "-", "/".
constexpr int kLineBits = 26;
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-/";

const std::array<std::uint8_t, 256>& DigitOf() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::uint8_t i = 0; kAlphabet[i] != '\0'; ++i) {
      const auto c = static_cast<unsigned char>(kAlphabet[i]);
      t[c] = static_cast<std::uint8_t>(i + 1);
      if (c >= 'A' && c <= 'Z') t[c - 'A' + 'a'] = static_cast<std::uint8_t>(i + 1);
    }
    return t;
  }();
  return table;
}

std::optional<std::uint64_t> PackedCall(std::string_view call) {
  if (call.size() > 7) return std::nullopt;
  const auto& digit_of = DigitOf();
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    std::uint64_t digit = 0;
    if (i < call.size()) {
      digit = digit_of[static_cast<unsigned char>(call[i])];
      if (digit == 0) return std::nullopt;
    }
    key = key * 40 + digit;
  }
  return key;
}

std::string UnpackedCall(std::uint64_t key) {
  std::string call;
  for (std::uint64_t scale = 40ull * 40 * 40 * 40 * 40 * 40; scale > 0; scale /= 40) {
    const auto digit = (key / scale) % 40;
    if (digit > 0) call += kAlphabet[digit - 1];
  }
  return call;
}

// Orders the packed calls so that each call's lines stand together, in the
// order of their lines: spread in place over 1024 buckets by a hash of the
// call (the calls of one country share their first characters, their hash
// does not), then each bucket, small enough for the cache, sorted. Twice as
// fast as one sort of the whole, and no memory beside it.
void GroupByCall(std::vector<std::uint64_t>& packed) {
  constexpr int kBucketBits = 10;
  constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
  const auto bucket_of = [](std::uint64_t word) {
    return static_cast<std::size_t>(((word >> kLineBits) * 0x9E3779B97F4A7C15ull) >> (64 - kBucketBits));
  };
  std::vector<std::size_t> next(kBuckets + 1, 0);
  for (const auto word : packed) ++next[bucket_of(word) + 1];
  for (std::size_t b = 1; b <= kBuckets; ++b) next[b] += next[b - 1];
  const std::vector<std::size_t> begin(next);
  // Each word moved straight to the next free place of its bucket.
  for (std::size_t b = 0; b < kBuckets; ++b) {
    while (next[b] < begin[b + 1]) {
      std::uint64_t word = packed[next[b]];
      for (std::size_t home = bucket_of(word); home != b; home = bucket_of(word)) std::swap(word, packed[next[home]++]);
      packed[next[b]++] = word;
    }
  }
  for (std::size_t b = 0; b < kBuckets; ++b) {
    std::sort(packed.begin() + static_cast<std::ptrdiff_t>(begin[b]), packed.begin() + static_cast<std::ptrdiff_t>(begin[b + 1]));
  }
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

namespace {

ListProblem DuplicateOf(std::uint64_t line, std::string_view call, std::uint64_t first) {
  return {line, kCallSign, ListProblemKind::DuplicateCallSign,
          FieldName(kCallSign) + " " + Quoted(call) + " is on line " + std::to_string(first) +
              " already: that line answers, this one never"};
}

}  // namespace

std::vector<ListProblem> ListChecker::Check(std::uint64_t number, std::string_view line, bool named) {
  return Check(number, line, SplitFields(line), named);
}

std::vector<ListProblem> ListChecker::Check(std::uint64_t number, std::string_view line, const LineFields& split,
                                            bool named) {
  std::vector<ListProblem> problems;
  // what: makes the message, only when it is named (a list with many
  // problems names the first few; counting the rest costs no text).
  const auto add = [&](int field, ListProblemKind kind, const auto& what) {
    problems.push_back({number, field, kind, named ? FieldName(field) + " " + what() : std::string()});
  };
  const auto add_line = [&](ListProblemKind kind, const auto& what) {
    problems.push_back({number, static_cast<int>(qthfile::StationFieldCount), kind, named ? what() : std::string()});
  };
  // A ";" inside a field moves every field after it one place: that is the
  // problem, and what follows from it (a call sign empty, field 12 too
  // long) would only hide it. A last ";" with nothing after it is no field,
  // unless the fields before it show the move (the call sign empty, its
  // text in field 12).
  const auto& fields = split.at;
  const std::size_t field_count = split.count;
  // The characters APRS reserves are rare: looked for field by field only
  // in a line that holds one.
  const bool any_reserved = split.reserved;
  const bool moved = field_count > qthfile::StationFieldCount && base::Trim(fields[kCallSign - 1]).empty() &&
                     fields[kCallSign].size() > qthfile::StationFieldWidth(kCallSign + 1);
  if (moved) {
    add_line(ListProblemKind::TooManyFields, [&] {
      return "has " + std::to_string(field_count) + " fields, not " + std::to_string(qthfile::StationFieldCount) +
             ": a \";\" inside a field? Every field after it moved one place";
    });
    return problems;
  }
  if (field_count - (line.ends_with(';') ? 1 : 0) > qthfile::StationFieldCount) {
    add_line(ListProblemKind::TooManyFields, [&] {
      return "has " + std::to_string(field_count) + " fields, not " + std::to_string(qthfile::StationFieldCount) +
             ": what follows field 13 is dropped";
    });
  }
  for (int field = 1; field <= static_cast<int>(qthfile::StationFieldCount); ++field) {
    const std::string_view text = fields[static_cast<std::size_t>(field - 1)];
    const std::size_t width = qthfile::StationFieldWidth(field);
    if (text.size() > width) {
      if (field == kCallSign) {
        // A call with an SSID is found by its base call whatever SSID is asked.
        add(field, ListProblemKind::CallSignTooLong, [&] {
          const auto dash = text.find('-');
          const std::string hint = dash != std::string_view::npos && dash > 0 && dash <= width
                                       ? "; list its base call " + Quoted(text.substr(0, dash)) +
                                             " instead: a question for it with any SSID finds that"
                                       : "";
          return Quoted(text) + " is longer than its " + Characters(width) + ": cut to " +
                 Quoted(text.substr(0, width)) + ", it is never found as asked" + hint;
        });
      } else {
        add(field, ListProblemKind::FieldCut, [&] {
          return Quoted(text) + " is longer than its " + Characters(width) + ": cut to " + Quoted(text.substr(0, width));
        });
      }
    }
    if (any_reserved && GoesOnTheAir(field)) {
      for (const char reserved : {'|', '~', '{'}) {
        if (text.substr(0, width).find(reserved) == std::string_view::npos) continue;
        const char* replacement = reserved == '|' ? "/" : reserved == '~' ? "-" : "(";
        add(field, ListProblemKind::ReservedCharacter, [&] {
          return Quoted(text) + " holds \"" + std::string(1, reserved) +
                 "\", which APRS reserves in messages: it goes on the air as \"" + replacement + "\"";
        });
      }
    }
  }
  const std::string_view call = base::Trim(fields[kCallSign - 1].substr(0, qthfile::StationFieldWidth(kCallSign)));
  if (call.empty()) {
    add(kCallSign, ListProblemKind::CallSignMissing, [] { return std::string("is empty: this station is never found"); });
    return problems;
  }
  if (std::any_of(call.begin(), call.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    add(kCallSign, ListProblemKind::CallSignLowerCase, [&] {
      return Quoted(call) + " is in lower case: it is found whatever the case, and answered as written";
    });
  }
  if (const auto key = PackedCall(call); key && number < (1ull << kLineBits)) {
    packed_calls_.push_back(*key << kLineBits | number);
    return problems;
  }
  const auto [first, added] = other_calls_.try_emplace(base::UpperCp1252(call), number);
  if (!added) other_duplicates_.push_back(DuplicateOf(number, call, first->second));
  return problems;
}

void ListChecker::Expect(std::size_t lines) {
  // Room taken ahead only up to 16 million calls (128 MB of address space,
  // which a 32-bit system has too); a larger list grows as it is read.
  constexpr std::size_t kMostAhead = std::size_t{1} << 24;
  packed_calls_.reserve(std::min(lines, kMostAhead));
}

std::vector<ListProblem> ListChecker::Finish(std::size_t named, std::int64_t* total) {
  GroupByCall(packed_calls_);
  constexpr std::uint64_t kLineMask = (1ull << kLineBits) - 1;
  // Each later line of a call, with the call's first line: two words, so
  // that a list with many costs little; messages for the named only.
  struct Later {
    std::uint64_t packed;  // call and this line
    std::uint64_t first;   // the call's first line
  };
  std::vector<Later> later;
  std::size_t group = 0;  // where the run of the same call begins: its first line
  for (std::size_t i = 1; i < packed_calls_.size(); ++i) {
    if (packed_calls_[i] >> kLineBits != packed_calls_[i - 1] >> kLineBits) {
      group = i;
      continue;
    }
    later.push_back({packed_calls_[i], packed_calls_[group] & kLineMask});
  }
  std::vector<std::uint64_t>().swap(packed_calls_);
  std::sort(later.begin(), later.end(),
            [](const Later& a, const Later& b) { return (a.packed & kLineMask) < (b.packed & kLineMask); });
  std::vector<ListProblem> duplicates = std::move(other_duplicates_);
  *total = static_cast<std::int64_t>(later.size() + duplicates.size());
  for (std::size_t i = 0; i < later.size() && i < named; ++i) {
    duplicates.push_back(DuplicateOf(later[i].packed & kLineMask, UnpackedCall(later[i].packed >> kLineBits),
                                     later[i].first));
  }
  std::stable_sort(duplicates.begin(), duplicates.end(),
                   [](const ListProblem& a, const ListProblem& b) { return a.line < b.line; });
  if (duplicates.size() > named) duplicates.resize(named);
  return duplicates;
}

}  // namespace ordwin
