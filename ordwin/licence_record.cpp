/*
 * Builds a licensee's station list line field by field, and reads and checks the rows that such
 * values come from. Reading hands on each line split at "|" with its number; the layout check
 * holds a row's field count against that of the first good record. A record keeps its values in
 * windows-1252 until Write turns them into UTF-8. Misfits of both sorts, rows and values, are
 * counted in the caller's LicenceListCounts. PutPostcode must come before PutTown, which appends
 * the code that PutPostcode remembered.
 */
#include "ordwin/licence_record.h"

#include <cctype>
#include <utility>

#include "base/cp1252.h"
#include "base/trim.h"
#include "ordwin/list_import.h"

namespace ordwin {
namespace {

// Past this many, rows are still counted but no longer named, so a badly broken file cannot pile
// up messages.
constexpr std::size_t kRowsNamed = 10;

// True for an empty text, so the caller has to check the length itself, as the ZIP test does.
bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::size_t Width(qthfile::StationField field) { return qthfile::StationFieldWidth(static_cast<int>(field)); }

}  // namespace

std::string PostalCodeAsWritten(std::string_view code, PostalCode kind) {
  const std::string_view trimmed = base::Trim(code);
  if (kind == PostalCode::UsZip) {
    // ZIP or ZIP+4, with or without its hyphen: the five digits people write.
    const bool zip = trimmed.size() >= 5 && AllDigits(trimmed.substr(0, 5)) &&
                     (trimmed.size() == 5 || (trimmed.size() == 9 && AllDigits(trimmed.substr(5))) ||
                      (trimmed.size() == 10 && trimmed[5] == '-' && AllDigits(trimmed.substr(6))));
    // A code in none of the three forms, such as "0611-1494", comes back trimmed but otherwise
    // unchanged.
    return std::string(zip ? trimmed.substr(0, 5) : trimmed);
  }
  // A1A 1A1: letter, digit, letter, a space, digit, letter, digit.
  std::string packed;
  // Only spaces are dropped: "g1a-1a1" packs to seven characters, fails the test below and comes
  // back as given.
  for (const char c : trimmed) {
    if (c != ' ') packed += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const auto letter = [&](std::size_t i) { return std::isupper(static_cast<unsigned char>(packed[i])) != 0; };
  const auto digit = [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(packed[i])) != 0; };
  // The size test must stand first, since letter and digit index packed without a bounds check.
  if (packed.size() == 6 && letter(0) && digit(1) && letter(2) && digit(3) && letter(4) && digit(5)) {
    return packed.substr(0, 3) + " " + packed.substr(3);
  }
  return std::string(trimmed);
}

void LicenceRecord::Put(qthfile::StationField field, std::string_view value) {
  // Converted before it is measured: "Québec" is seven bytes in UTF-8 but six in windows-1252, and
  // the width counts the latter.
  const std::string text = base::ExternalTextToCp1252(base::Trim(value));
  if (text.size() > Width(field)) {
    ++counts_->left_out;
    return;
  }
  // StationField counts from 1, the array from 0.
  fields_[static_cast<std::size_t>(static_cast<int>(field) - 1)] = text;
}

void LicenceRecord::PutPostcode(std::string_view code, PostalCode kind) {
  const std::string_view trimmed = base::Trim(code);
  if (trimmed.empty()) return;
  if (trimmed.size() <= Width(qthfile::StationField::Postcode)) return Put(qthfile::StationField::Postcode, trimmed);
  ++counts_->postcodes_in_field_10;
  // Field 10 gets the code as the list spells it, cut to the field's width where Put would leave
  // it out; the form for the address waits in town_code_.
  fields_[9] = base::ExternalTextToCp1252(trimmed.substr(0, Width(qthfile::StationField::Extra10)));
  town_code_ = base::ExternalTextToCp1252(PostalCodeAsWritten(trimmed, kind));
}

void LicenceRecord::PutTown(std::string_view city, std::string_view region) {
  const std::string town = base::ExternalTextToCp1252(base::Trim(city));
  const std::string with_region =
      base::Trim(region).empty() ? town : town + ", " + base::ExternalTextToCp1252(base::Trim(region));
  // The longest form is tried first. With a width of 20, "Newington, CT 06111" (19) goes in whole,
  // while "San Francisco, CA 94105" (23) falls back to "San Francisco, CA" (17) and counts as a
  // town without postcode.
  const std::string with_code = town_code_.empty() ? with_region : with_region + " " + town_code_;
  const auto width = Width(qthfile::StationField::Town);
  std::string& field = fields_[static_cast<std::size_t>(static_cast<int>(qthfile::StationField::Town) - 1)];
  if (with_code.size() <= width) {
    field = with_code;
    return;
  }
  if (!town_code_.empty()) ++counts_->towns_without_postcode;
  if (with_region.size() <= width) {
    field = with_region;
    return;
  }
  // The counters add up: a town that loses first its code and then its region is in both, and one
  // too long even alone is in left_out as well.
  if (!base::Trim(region).empty()) ++counts_->towns_without_state;
  if (town.size() <= width) {
    field = town;
  } else {
    ++counts_->left_out;
  }
}

// The fields are not cleared afterwards, so each licensee needs a new record, or values would
// carry over.
void LicenceRecord::Write(std::ostream& out) {
  std::array<std::string, qthfile::StationFieldCount> utf8;
  for (std::size_t f = 0; f < utf8.size(); ++f) utf8[f] = base::Cp1252ToUtf8(fields_[f]);
  std::int64_t semicolons = 0;
  out << ListLine(utf8, &semicolons) << '\n';
  ++counts_->stations;
}

bool MatchesLayout(RowLayout& layout, std::uint64_t line, std::size_t given, bool kind_matches,
                   LicenceListCounts* counts) {
  std::string why;
  // Tested before the count, so that the rest of a broken line can never set the layout for the
  // rows after it.
  if (!kind_matches) {
    why = "is no " + layout.kind + " record (the rest of a line broken inside a field?)";
  } else if (layout.fields == 0 && given >= layout.at_least) {
    // With at_least 19 and a first record of 30 fields, 30 becomes the rule: later rows of 29 or
    // 31 are refused.
    layout.fields = given;
    return true;
  } else if (layout.fields == 0) {
    why = "has " + std::to_string(given) + " fields, fewer than the " + std::to_string(layout.at_least) +
          " of a " + layout.kind + " record";
  } else if (given == layout.fields) {
    return true;
  } else {
    why = "has " + std::to_string(given) + " fields where its records have " + std::to_string(layout.fields) +
          (given > layout.fields ? " (a \"|\" inside a field?)" : " (a line break inside a field?)");
  }
  CountRowNotMatching(counts, layout.where + " " + std::to_string(line) + " " + why);
  return false;
}

void CountRowNotMatching(LicenceListCounts* counts, std::string named) {
  ++counts->rows_not_matching;
  if (counts->rows_named.size() < kRowsNamed) counts->rows_named.push_back(std::move(named));
}

base::Status ForEachLicenceLine(const std::string& name, const std::function<long(char*, std::size_t)>& read,
                                const std::function<void(const std::vector<std::string_view>&, std::uint64_t)>& on_line) {
  std::string pending;
  std::vector<char> buffer(65536);
  std::vector<std::string_view> fields;
  std::uint64_t number = 0;
  // The views point into pending and the vector is refilled for each line, so on_line must copy
  // what it keeps. Empty fields count: "a||" gives three, a blank line one.
  const auto hand = [&](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    fields.clear();
    for (;;) {
      const auto bar = line.find('|');
      fields.push_back(line.substr(0, bar));
      if (bar == std::string_view::npos) break;
      line.remove_prefix(bar + 1);
    }
    on_line(fields, ++number);
  };
  const auto too_long = [&] {
    return base::Error(name + ": line " + std::to_string(number + 1) + " is longer than " +
                       std::to_string(MaxRowBytes / 1024) + " KiB, which no licence record is (a damaged file?); "
                       "nothing was compiled from it");
  };
  for (;;) {
    const long got = read(buffer.data(), buffer.size());
    if (got < 0) return base::Error(name + ": cannot be read past line " + std::to_string(number) + " (damaged?)");
    if (got == 0) break;
    pending.append(buffer.data(), static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      // Needed besides the test after the loop: a line can pass the limit and end within the same
      // block.
      if (end - start > MaxRowBytes) return too_long();
      hand(std::string_view(pending).substr(start, end - start));
    }
    pending.erase(0, start);
    // Memory stays bounded whatever the file holds: a line that does not
    // end is refused once it is longer than any record.
    if (pending.size() > MaxRowBytes) return too_long();
  }
  // A last line without a line end is still a line.
  if (!pending.empty()) hand(pending);
  return base::Ok();
}

}  // namespace ordwin
