#include "ordwin/sources.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "base/trim.h"
#include "ordwin/list_import.h"

namespace ordwin {
namespace {

std::string FolderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

// The date of the newest of the files that make a source.
std::string DateOf(const std::vector<std::string>& paths) {
  std::time_t newest = 0;
  for (const auto& path : paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) newest = std::max(newest, st.st_mtime);
  }
  if (newest == 0) return "";
  std::tm utc{};
  ::gmtime_r(&newest, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

}  // namespace

base::Result<std::vector<Source>> ReadSources(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return base::Error(file + ": cannot open");
  std::vector<Source> sources;
  std::string text;
  for (std::uint64_t number = 1; std::getline(in, text); ++number) {
    if (const auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream words(text);
    Source source;
    source.line = number;
    std::string path, separator;
    if (!(words >> source.kind)) continue;
    const std::string where = file + ": line " + std::to_string(number) + ": ";
    if (!(words >> path)) return base::Error(where + "\"" + source.kind + "\" names no PATH");
    source.path = path.starts_with('/') ? path : FolderOf(file) + "/" + path;
    if (source.kind == "csv") {
      if (!(words >> source.map)) return base::Error(where + "csv PATH MAP [SEPARATOR]: no MAP (e.g. call=Callsign,name=Name)");
      if (words >> separator) {
        const auto parsed = ParseSeparator(separator);
        if (!parsed) return base::Error(where + parsed.error().message());
        source.separator = *parsed;
      }
      if (const auto map = ParseColumnMap(source.map); !map) return base::Error(where + map.error().message());
    } else if (source.kind != "list" && source.kind != "fcc-uls" && source.kind != "ised") {
      return base::Error(where + "\"" + source.kind + "\" is no kind of source: list, csv, fcc-uls or ised");
    }
    if (std::string rest; words >> rest) return base::Error(where + "\"" + rest + "\" follows what the line needs");
    sources.push_back(std::move(source));
  }
  if (sources.empty()) return base::Error(file + ": names no source (one a line: list, csv, fcc-uls or ised, and a PATH)");
  return sources;
}

std::optional<std::string> SourceThatIs(const std::vector<Source>& sources, const std::string& output) {
  for (const auto& source : sources) {
    // The FCC's source is a folder: its files are what is read.
    const std::vector<std::string> read = source.kind == "fcc-uls" && !source.path.ends_with(".zip")
                                              ? std::vector<std::string>{source.path + "/EN.dat", source.path + "/HD.dat",
                                                                         source.path + "/AM.dat"}
                                              : std::vector<std::string>{source.path};
    for (const auto& path : read) {
      if (IsSameFile(path, output)) return path;
    }
  }
  return std::nullopt;
}

base::Result<std::vector<SourceTaken>> GatherSources(const std::vector<Source>& sources, const std::string& list_path,
                                                     std::chrono::system_clock::time_point today) {
  std::ofstream out(list_path, std::ios::binary | std::ios::trunc);
  if (!out) return base::Error(list_path + ": cannot write");
  std::vector<SourceTaken> taken;
  for (const auto& source : sources) {
    SourceTaken result{source, 0, "", {}};
    if (source.kind == "list") {
      std::ifstream in(source.path, std::ios::binary);
      if (!in) return base::Error(source.path + ": cannot open");
      for (std::string line; std::getline(in, line);) {
        out << line << '\n';
        ++result.stations;
      }
      result.date = DateOf({source.path});
    } else if (source.kind == "csv") {
      const auto imported = ImportList(source.path, {source.separator, *ParseColumnMap(source.map)}, out);
      if (!imported) return imported.error();
      result.stations = imported->rows;
      result.date = DateOf({source.path});
    } else if (source.kind == "fcc-uls") {
      const auto imported = ImportFccUls(source.path, today, out);
      if (!imported) return imported.error();
      result.counts = *imported;
      result.stations = imported->stations;
      // The data's own date where the zip names it, else the files'.
      result.date = !imported->data_date.empty() ? imported->data_date
                    : source.path.ends_with(".zip")
                        ? DateOf({source.path})
                        : DateOf({source.path + "/EN.dat", source.path + "/HD.dat", source.path + "/AM.dat"});
    } else {
      const auto imported = ImportIsed(source.path, out);
      if (!imported) return imported.error();
      result.counts = *imported;
      result.stations = imported->stations;
      result.date = !imported->data_date.empty() ? imported->data_date : DateOf({source.path});
    }
    taken.push_back(std::move(result));
  }
  if (!out.flush()) return base::Error(list_path + ": cannot write");
  return taken;
}

std::vector<std::string> SourcesSaid(const std::string& file, const std::vector<SourceTaken>& taken, bool verbose) {
  std::vector<std::string> said;
  std::int64_t line = 1;
  for (const auto& t : taken) {
    said.push_back(file + ": " + t.source.kind + " " + t.source.path + ": " + std::to_string(t.stations) +
                   (t.stations == 1 ? " station" : " stations") + " (lines " + std::to_string(line) + " to " +
                   std::to_string(line + t.stations - 1) + " below)" + (t.date.empty() ? "" : ", of " + t.date));
    line += t.stations;
    const auto& c = t.counts;
    if (verbose && (c.not_active || c.postcodes_in_field_10 || c.towns_without_state || c.left_out)) {
      said.push_back(t.source.path + ": " + std::to_string(c.not_active) + " licences not active, left out; " +
                     std::to_string(c.postcodes_in_field_10) +
                     " postcodes too long for the postcode's 4 characters, kept in field 10; " +
                     std::to_string(c.towns_without_state) +
                     " towns without their state or province (both do not fit 20 characters); " +
                     std::to_string(c.left_out) + " values that fit no field whole, left out");
    }
  }
  return said;
}

std::string SourcesRecordPath(const std::string& station_file) { return station_file + ".sources"; }

std::string SourcesRecordText(const std::vector<SourceTaken>& taken) {
  std::string text;
  for (const auto& t : taken) {
    text += t.source.kind + "\t" + t.source.path + "\t" + std::to_string(t.stations) + "\t" + t.date + "\n";
  }
  return text;
}

}  // namespace ordwin
