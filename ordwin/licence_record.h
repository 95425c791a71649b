// What the national lists' importers share: one licensee's station list
// line, each value whole or not at all, the town ending as the country's
// addresses end ("Newington, CT 06111", "Québec, QC G1A 1A1") when that
// fits; the lines of a licence file read with a bound on their length; and
// the rows that do not match their file's layout, counted and named.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ordwin/licence_lists.h"
#include "qthfile/station_record.h"

namespace ordwin {

// How a country writes its postal code after the town.
enum class PostalCode {
  UsZip,        // "06111" (of "06111", "061111494" or "06111-1494")
  CanadianCode, // "G1A 1A1" (of "G1A1A1" or "g1a 1a1")
};

// The postal code as the country writes it after the town; the code as
// given when it is in no form the country uses.
std::string PostalCodeAsWritten(std::string_view code, PostalCode kind);

// The 13 fields of one licensee, in windows-1252 (a field's width counts
// characters), written as a station list line.
class LicenceRecord {
 public:
  explicit LicenceRecord(LicenceListCounts* counts) : counts_(counts) {}

  void Put(qthfile::StationField field, std::string_view value);
  // A postcode of the record's 4 characters goes to its field; any other
  // (a ZIP, a Canadian postal code) to field 10, where no answer shows it,
  // and after the town (PutTown).
  void PutPostcode(std::string_view code, PostalCode kind);
  // "City, ST 06111" when it fits, else "City, ST", else the city alone.
  void PutTown(std::string_view city, std::string_view region);
  void Write(std::ostream& out);

 private:
  LicenceListCounts* counts_;
  std::array<std::string, qthfile::StationFieldCount> fields_;
  std::string town_code_;  // the postal code as written after the town; empty: none
};

// One row's fields, or why it does not match its file's layout.
struct RowLayout {
  std::string where;         // a row's place as a problem names it: "EN.dat line"
  std::string kind;          // its records' first field ("EN"); empty: no such field
  std::size_t fields = 0;    // every record's number of fields: the first record's
  std::size_t at_least = 0;  // the fewest a record of this file may have
};

// A row left out because it does not match its layout: counted, and the
// first few named ("EN.dat line 7 has 31 fields where ...").
void CountRowNotMatching(LicenceListCounts* counts, std::string named);

// Whether a row of `given` fields matches layout (setting layout.fields
// from the first record); when not, counts it and names it.
bool MatchesLayout(RowLayout& layout, std::uint64_t line, std::size_t given, bool kind_matches,
                   LicenceListCounts* counts);

// The lines of one of the FCC's files, without their line ends, split at
// "|", read in blocks from read (bytes into a buffer; 0 at the end, -1 on
// an error). A line longer than MaxRowBytes stops the reading: the error
// names name and the line. on_line(fields, line number).
base::Status ForEachLicenceLine(const std::string& name, const std::function<long(char*, std::size_t)>& read,
                                const std::function<void(const std::vector<std::string_view>&, std::uint64_t)>& on_line);

}  // namespace ordwin
