#include "ordwin/licence_lists.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp1252.h"
#include "base/trim.h"
#include "ordwin/list_import.h"
#include "ordwin/zip_archive.h"
#include "qthfile/station_record.h"

namespace ordwin {
namespace {

using Fields = std::array<std::string, qthfile::StationFieldCount>;

// What goes into the 13 fields, in windows-1252 (a field's width counts
// characters): whole or not at all.
class Record {
 public:
  explicit Record(LicenceListCounts* counts) : counts_(counts) {}

  void Put(qthfile::StationField field, std::string_view value) {
    const std::string text = base::ExternalTextToCp1252(base::Trim(value));
    const int k = static_cast<int>(field);
    if (text.size() > qthfile::StationFieldWidth(k)) {
      ++counts_->left_out;
      return;
    }
    fields_[static_cast<std::size_t>(k - 1)] = text;
  }
  // "City, ST" when it fits, the city alone when that does.
  void PutTown(std::string_view city, std::string_view region) {
    const std::string town = std::string(base::Trim(city));
    const std::string with_region = region.empty() ? town : town + ", " + std::string(base::Trim(region));
    const auto width = qthfile::StationFieldWidth(static_cast<int>(qthfile::StationField::Town));
    if (base::ExternalTextToCp1252(with_region).size() <= width) return Put(qthfile::StationField::Town, with_region);
    if (!region.empty()) ++counts_->towns_without_state;
    Put(qthfile::StationField::Town, town);
  }
  // A postcode of the record's 4 characters goes there; any other (a ZIP,
  // a Canadian postal code) to field 10, where no answer shows it.
  void PutPostcode(std::string_view code) {
    const std::string_view trimmed = base::Trim(code);
    if (trimmed.empty()) return;
    if (trimmed.size() <= qthfile::StationFieldWidth(static_cast<int>(qthfile::StationField::Postcode))) {
      return Put(qthfile::StationField::Postcode, trimmed);
    }
    ++counts_->postcodes_in_field_10;
    fields_[9] = base::ExternalTextToCp1252(trimmed.substr(0, 20));
  }
  void Write(std::ostream& out) {
    std::array<std::string, qthfile::StationFieldCount> utf8;
    for (std::size_t f = 0; f < utf8.size(); ++f) utf8[f] = base::Cp1252ToUtf8(fields_[f]);
    std::int64_t semicolons = 0;
    out << ListLine(utf8, &semicolons) << '\n';
    ++counts_->stations;
  }

 private:
  LicenceListCounts* counts_;
  Fields fields_;
};

// A "|"-separated line, without its line end.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto bar = line.find('|');
    fields.push_back(line.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    line.remove_prefix(bar + 1);
  }
}

// The lines of one of the FCC's files, without their line ends, read in
// blocks from `read` (bytes into a buffer; 0 at the end, -1 on an error).
template <typename Read, typename OnLine>
bool ForEachLineOf(Read&& read, OnLine&& on_line) {
  std::string pending;
  std::array<char, 65536> buffer;
  for (;;) {
    const long got = read(buffer.data(), buffer.size());
    if (got < 0) return false;
    if (got == 0) break;
    pending.append(buffer.data(), static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string_view line(pending.data() + start, end - start);
      if (line.ends_with('\r')) line.remove_suffix(1);
      on_line(Split(line));
    }
    pending.erase(0, start);
  }
  if (!pending.empty()) on_line(Split(pending));
  return true;
}

// The FCC's source: l_amat.zip as it is published, or the folder of its
// .dat files. name: "EN.dat", "HD.dat", "AM.dat".
class UlsFiles {
 public:
  static base::Result<UlsFiles> Open(const std::string& path) {
    if (!path.ends_with(".zip")) return UlsFiles(path, std::nullopt);
    auto archive = ZipArchive::Open(path);
    if (!archive) return archive.error();
    return UlsFiles(path, std::move(*archive));
  }

  // When the FCC wrote the file `name`, as the zip records it; empty for a
  // folder (its files' dates are the copy's, not the data's).
  std::string DateOf(const std::string& name) { return archive_ ? archive_->DateOf(name) : ""; }

  template <typename OnLine>
  base::Status ForEachLine(const std::string& name, OnLine&& on_line) {
    if (!archive_) {
      std::ifstream in(path_ + "/" + name, std::ios::binary);
      if (!in) return base::Error(path_ + "/" + name + ": cannot open (is this l_amat.zip or the folder of its .dat files?)");
      const bool read = ForEachLineOf(
          [&](char* buffer, std::size_t size) -> long {
            in.read(buffer, static_cast<std::streamsize>(size));
            return in.bad() ? -1 : static_cast<long>(in.gcount());
          },
          on_line);
      if (!read) return base::Error(path_ + "/" + name + ": cannot read");
      return base::Ok();
    }
    if (auto opened = archive_->OpenEntry(name); !opened) {
      return base::Error(opened.error().message() + " (is this the FCC's l_amat.zip?)");
    }
    const bool read =
        ForEachLineOf([&](char* buffer, std::size_t size) -> long { return archive_->Read(buffer, size); }, on_line);
    if (!read) return base::Error(path_ + ": " + name + ": cannot be read from the zip file (damaged?)");
    return base::Ok();
  }

 private:
  UlsFiles(std::string path, std::optional<ZipArchive> archive) : path_(std::move(path)), archive_(std::move(archive)) {}
  std::string path_;
  std::optional<ZipArchive> archive_;
};

std::uint64_t Number(std::string_view text) {
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// "MM/DD/YYYY" as a day number comparable with another; 0 when empty.
long DayOf(std::string_view date) {
  if (date.size() != 10 || date[2] != '/' || date[5] != '/') return 0;
  return static_cast<long>(Number(date.substr(6, 4)) * 10000 + Number(date.substr(0, 2)) * 100 + Number(date.substr(3, 2)));
}

}  // namespace

base::Result<LicenceListCounts> ImportFccUls(const std::string& folder, std::chrono::system_clock::time_point today,
                                             std::ostream& out) {
  LicenceListCounts counts;
  const std::time_t now = std::chrono::system_clock::to_time_t(today);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  const long today_day = (utc.tm_year + 1900) * 10000L + (utc.tm_mon + 1) * 100L + utc.tm_mday;
  // HD.dat: the licences that are active (status A, not past their expiry
  // date), by unique system identifier (field 2).
  auto files = UlsFiles::Open(folder);
  if (!files) return files.error();
  counts.data_date = files->DateOf("HD.dat");
  std::vector<std::uint64_t> active;
  if (auto read = files->ForEachLine("HD.dat", [&](const std::vector<std::string_view>& f) {
        if (f.size() < 9 || f[0] != "HD") return;
        const long expires = DayOf(f[8]);
        if (f[5] == "A" && (expires == 0 || expires >= today_day)) {
          active.push_back(Number(f[1]));
        } else {
          ++counts.not_active;
        }
      });
      !read) {
    return read.error();
  }
  std::sort(active.begin(), active.end());
  active.shrink_to_fit();
  // Where an identifier stands among the active ones; active.size() when
  // it is not one of them.
  const auto index_of = [&](std::uint64_t id) {
    const auto at = std::lower_bound(active.begin(), active.end(), id);
    return at != active.end() && *at == id ? static_cast<std::size_t>(at - active.begin()) : active.size();
  };
  // AM.dat: the operator class (field 6), one letter, into field 12: one
  // byte beside each active licence.
  std::vector<char> classes(active.size(), '\0');
  if (auto read = files->ForEachLine("AM.dat", [&](const std::vector<std::string_view>& f) {
        if (f.size() < 6 || f[0] != "AM" || f[5].empty()) return;
        if (const auto at = index_of(Number(f[1])); at < active.size()) classes[at] = f[5][0];
      });
      !read) {
    return read.error();
  }
  // EN.dat: the licensee (call sign field 5, entity name 8, first name 9,
  // middle initial 10, last name 11, suffix 12, street 16, city 17,
  // state 18, ZIP 19) of each active licence.
  if (auto read = files->ForEachLine("EN.dat", [&](const std::vector<std::string_view>& f) {
        if (f.size() < 19 || f[0] != "EN") return;
        const std::size_t at = index_of(Number(f[1]));
        if (at == active.size()) return;
        Record record(&counts);
        std::string name;
        for (const std::string_view part : {f[8], f[9], f[10], f[11]}) {
          const std::string_view p = base::Trim(part);
          if (!p.empty()) name += (name.empty() ? "" : " ") + std::string(p);
        }
        // A club (or another entity) has no person's name: its own.
        record.Put(qthfile::StationField::Name, name.empty() ? f[7] : name);
        record.Put(qthfile::StationField::Address, f[15]);
        record.PutPostcode(f[18]);
        record.PutTown(f[16], f[17]);
        record.Put(qthfile::StationField::CallSign, f[4]);
        if (classes[at] != '\0') record.Put(qthfile::StationField::Extra12, std::string(1, classes[at]));
        record.Write(out);
      });
      !read) {
    return read.error();
  }
  return counts;
}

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
  bool header_read = false;
  const auto on_row = [&](std::vector<std::string>& row) -> std::string {
    if (!std::exchange(header_read, true)) {
      const auto missing = ColumnsOf(row, names, &take);
      return missing ? path + ": " + *missing + " (is this ISED's amateur_delim.txt?)" : "";
    }
    std::array<std::string_view, kColumns> at{};
    for (const auto& [column, index] : take) at[static_cast<std::size_t>(column)] = index < row.size() ? std::string_view(row[index]) : "";
    Record record(&counts);
    const bool club = !base::Trim(at[kClub]).empty();
    if (club) {
      // A club's row has the club's name and address.
      const std::string both = std::string(base::Trim(at[kClub])) +
                               (base::Trim(at[kClub2]).empty() ? "" : " " + std::string(base::Trim(at[kClub2])));
      record.Put(qthfile::StationField::Name,
                 base::ExternalTextToCp1252(both).size() <= 35 ? std::string_view(both) : base::Trim(at[kClub]));
      record.Put(qthfile::StationField::Address, at[kClubAddress]);
      record.PutPostcode(at[kClubPostal]);
      record.PutTown(at[kClubCity], at[kClubProvince]);
    } else {
      const std::string name = std::string(base::Trim(at[kFirst])) + " " + std::string(base::Trim(at[kSurname]));
      record.Put(qthfile::StationField::Name, base::Trim(name));
      record.Put(qthfile::StationField::Address, at[kAddress]);
      record.PutPostcode(at[kPostal]);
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
  if (!header_read) return base::Error(path + ": no header row (is this ISED's amateur_delim.txt?)");
  return counts;
}

}  // namespace ordwin
