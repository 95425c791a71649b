// The FCC's amateur licences (ULS): HD.dat's active licences, AM.dat's
// operator class, EN.dat's licensee, joined on the unique system
// identifier.
#include <algorithm>
#include <ctime>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/trim.h"
#include "ordwin/licence_lists.h"
#include "ordwin/licence_record.h"
#include "ordwin/zip_archive.h"

namespace ordwin {
namespace {

using Fields = std::vector<std::string_view>;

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

  base::Status ForEachLine(const std::string& name, const std::function<void(const Fields&, std::uint64_t)>& on_line) {
    bool damaged = false;
    if (!archive_) {
      const std::string file = path_ + "/" + name;
      std::ifstream in(file, std::ios::binary);
      if (!in) return base::Error(file + ": cannot open (is this l_amat.zip or the folder of its .dat files?)");
      return ForEachLicenceLine(
          file,
          [&](char* buffer, std::size_t size) -> long {
            in.read(buffer, static_cast<std::streamsize>(size));
            return in.bad() ? -1 : static_cast<long>(in.gcount());
          },
          on_line);
    }
    if (auto opened = archive_->OpenEntry(name); !opened) {
      return base::Error(opened.error().message() + " (is this the FCC's l_amat.zip?)");
    }
    auto read = ForEachLicenceLine(
        path_ + ": " + name,
        [&](char* buffer, std::size_t size) -> long {
          const long got = archive_->Read(buffer, size);
          damaged = damaged || got < 0;
          return got;
        },
        on_line);
    if (damaged) return base::Error(path_ + ": " + name + ": cannot be read from the zip file (damaged?)");
    return read;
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

// Each file's layout: its records' first field and the fewest fields a
// record has that the import reads.
RowLayout LayoutOf(const std::string& file, const std::string& kind, std::size_t at_least) {
  return RowLayout{file + " line", kind, 0, at_least};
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
  RowLayout hd = LayoutOf("HD.dat", "HD", 9);
  if (auto read = files->ForEachLine("HD.dat", [&](const Fields& f, std::uint64_t line) {
        if (!MatchesLayout(hd, line, f.size(), f[0] == "HD", &counts)) return;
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
  RowLayout am = LayoutOf("AM.dat", "AM", 6);
  if (auto read = files->ForEachLine("AM.dat", [&](const Fields& f, std::uint64_t line) {
        if (!MatchesLayout(am, line, f.size(), f[0] == "AM", &counts) || f[5].empty()) return;
        if (const auto at = index_of(Number(f[1])); at < active.size()) classes[at] = f[5][0];
      });
      !read) {
    return read.error();
  }
  // EN.dat: the licensee (call sign field 5, entity name 8, first name 9,
  // middle initial 10, last name 11, suffix 12, street 16, city 17,
  // state 18, ZIP 19) of each active licence.
  RowLayout en = LayoutOf("EN.dat", "EN", 19);
  if (auto read = files->ForEachLine("EN.dat", [&](const Fields& f, std::uint64_t line) {
        if (!MatchesLayout(en, line, f.size(), f[0] == "EN", &counts)) return;
        const std::size_t at = index_of(Number(f[1]));
        if (at == active.size()) return;
        LicenceRecord record(&counts);
        std::string name;
        for (const std::string_view part : {f[8], f[9], f[10], f[11]}) {
          const std::string_view p = base::Trim(part);
          if (!p.empty()) name += (name.empty() ? "" : " ") + std::string(p);
        }
        // A club (or another entity) has no person's name: its own.
        record.Put(qthfile::StationField::Name, name.empty() ? f[7] : name);
        record.Put(qthfile::StationField::Address, f[15]);
        record.PutPostcode(f[18], PostalCode::UsZip);
        record.PutTown(f[16], f[17]);
        record.Put(qthfile::StationField::CallSign, f[4]);
        if (classes[at] != '\0') record.Put(qthfile::StationField::Extra12, std::string(1, classes[at]));
        record.Write(out);
      });
      !read) {
    return read.error();
  }
  // A list without a station (an empty HD.dat, entries that were not
  // read) is no week's list.
  if (counts.stations == 0) {
    return base::Error(folder + ": no active licence with a licensee (is HD.dat or EN.dat empty?); nothing was "
                                "compiled from it");
  }
  return counts;
}

}  // namespace ordwin
