// Canada's amateur list (ISED): amateur_delim.txt, ";"-separated with a
// header row, as it is or in the zip it is published in.
#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp1252.h"
#include "base/trim.h"
#include "ordwin/licence_lists.h"
#include "ordwin/licence_record.h"
#include "ordwin/list_import.h"
#include "ordwin/zip_archive.h"

namespace ordwin {
namespace {

// A call sign as the list writes one: letters and digits, a digit among
// them. What else stands in the column is the rest of a row broken inside
// a field, or a row shifted by a ";" inside one.
bool LooksLikeCall(std::string_view text) {
  bool digit = false, letter = false;
  for (const char c : base::Trim(text)) {
    digit = digit || std::isdigit(static_cast<unsigned char>(c));
    letter = letter || std::isalpha(static_cast<unsigned char>(c));
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return digit && letter;
}

}  // namespace

base::Result<LicenceListCounts> ImportIsed(const std::string& path, std::ostream& out) {
  static const std::string kIsedEntry = "amateur_delim.txt";
  LicenceListCounts counts;
  enum Column { kCall, kFirst, kSurname, kAddress, kCity, kProvince, kPostal, kClub, kClub2, kClubAddress, kClubCity,
                kClubProvince, kClubPostal, kColumns };
  const std::vector<std::pair<int, std::string>> names = {
      {kCall, "callsign"},      {kFirst, "first_name"},        {kSurname, "surname"},
      {kAddress, "address_line"}, {kCity, "city"},             {kProvince, "prov_cd"},
      {kPostal, "postal_code"}, {kClub, "club_name"},          {kClub2, "club_name_2"},
      {kClubAddress, "club_address"}, {kClubCity, "club_city"}, {kClubProvince, "club_prov_cd"},
      {kClubPostal, "club_postal_code"}};
  std::vector<std::pair<int, std::size_t>> take;
  std::uint64_t row_number = 0;
  RowLayout layout{kIsedEntry + " row", "", 0, 0};
  const auto on_row = [&](std::vector<std::string>& row) -> std::string {
    if (++row_number == 1) {
      layout.at_least = row.size();
      const auto missing = ColumnsOf(row, names, &take);
      return missing ? path + ": " + *missing + " (is this ISED's amateur_delim.txt?)" : "";
    }
    // Every record has as many fields as the first (the header's, or one
    // more where each line ends in a separator); any other count is a row
    // whose fields moved.
    if (!MatchesLayout(layout, row_number, row.size(), true, &counts)) return "";
    std::array<std::string_view, kColumns> at{};
    for (const auto& [column, index] : take) at[static_cast<std::size_t>(column)] = std::string_view(row[index]);
    if (!LooksLikeCall(at[kCall])) {
      CountRowNotMatching(&counts, kIsedEntry + " row " + std::to_string(row_number) + " has \"" +
                                       base::Cp1252ToUtf8(base::ExternalTextToCp1252(base::Trim(at[kCall]).substr(0, 20))) +
                                       "\" where a call sign stands");
      return "";
    }
    LicenceRecord record(&counts);
    const bool club = !base::Trim(at[kClub]).empty();
    if (club) {
      // A club's row has the club's name and address.
      const std::string both = std::string(base::Trim(at[kClub])) +
                               (base::Trim(at[kClub2]).empty() ? "" : " " + std::string(base::Trim(at[kClub2])));
      record.Put(qthfile::StationField::Name,
                 base::ExternalTextToCp1252(both).size() <= 35 ? std::string_view(both) : base::Trim(at[kClub]));
      record.Put(qthfile::StationField::Address, at[kClubAddress]);
      record.PutPostcode(at[kClubPostal], PostalCode::CanadianCode);
      record.PutTown(at[kClubCity], at[kClubProvince]);
    } else {
      const std::string name = std::string(base::Trim(at[kFirst])) + " " + std::string(base::Trim(at[kSurname]));
      record.Put(qthfile::StationField::Name, base::Trim(name));
      record.Put(qthfile::StationField::Address, at[kAddress]);
      record.PutPostcode(at[kPostal], PostalCode::CanadianCode);
      record.PutTown(at[kCity], at[kProvince]);
    }
    record.Put(qthfile::StationField::CallSign, at[kCall]);
    record.Write(out);
    return "";
  };
  // ISED publishes the list in a zip too: read from it as it is.
  base::Status read = base::Ok();
  if (path.ends_with(".zip")) {
    auto archive = ZipArchive::Open(path);
    if (!archive) return archive.error();
    counts.data_date = archive->DateOf(kIsedEntry);
    if (auto opened = archive->OpenEntry(kIsedEntry); !opened) {
      return base::Error(opened.error().message() + " (is this ISED's amateur list?)");
    }
    read = ForEachRowFrom(
        path + ": " + kIsedEntry, [&](char* buffer, std::size_t size) { return archive->Read(buffer, size); }, ';',
        on_row);
  } else {
    read = ForEachRow(path, ';', on_row);
  }
  if (!read) return read.error();
  if (row_number == 0) return base::Error(path + ": no header row (is this ISED's amateur_delim.txt?)");
  if (counts.stations == 0) {
    return base::Error(path + ": no licensee in the list (is it empty?); nothing was compiled from it");
  }
  return counts;
}

}  // namespace ordwin
