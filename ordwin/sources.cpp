/*
 * Reads a sources file into Source entries, gathers their stations into one list, and words the
 * outcome for the user and for a record beside the station file. ReadSources checks each line's
 * kind, path and column map before anything is read from a source. GatherSources then opens the
 * list and hands its stream to TakeSource for one source after another, in file order. The counts
 * that come back feed SourcesSaid and SourcesRecordText, and LastStations reads that record again.
 */
#include "ordwin/sources.h"

#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "base/trim.h"
#include "ordwin/list_import.h"
#include "ordwin/licence_record.h"

namespace ordwin {
namespace {

std::string FolderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  // A bare file name gives ".", and a file in the root gives an empty text: the "/" that
  // ReadSources puts behind it makes a valid path of both.
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

// The date of the newest of the files that make a source.
std::string DateOf(const std::vector<std::string>& paths) {
  std::time_t newest = 0;
  for (const auto& path : paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) newest = std::max(newest, st.st_mtime);
  }
  // Still 0 when none of the paths could be examined: the date is then empty rather than
  // 1970-01-01.
  if (newest == 0) return "";
  std::tm utc{};
  ::gmtime_r(&newest, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
  return text;
}

// What tells a file from the same file written again: where it is, its
// size and its times of change.
using FileState = std::tuple<bool, dev_t, ino_t, off_t, long, long, long, long>;
FileState StateOf(const std::string& path) {
  struct stat st {};
  // The state of a file that cannot be examined begins with false, so it never equals that of one
  // that can: a file that appears or vanishes between two calls counts as changed.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
          st.st_ctim.tv_nsec};
}

// A station list's lines copied, each at most MaxRowBytes long.
base::Status CopyList(const std::string& path, std::ostream& out, std::int64_t* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error(path + ": cannot open");
  // getline stops at the buffer's end: a longer line fails there.
  std::vector<char> buffer(MaxRowBytes + 1);
  for (;;) {
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (in.bad()) return base::Error(path + ": cannot read");
    // Reading at the very end sets fail together with eof, which is no overlong line. Fail alone
    // means the buffer filled before a line end came: 65536 characters pass, 65537 do not.
    if (in.fail() && !in.eof()) {
      return base::Error(path + ": line " + std::to_string(*lines + 1) + " is longer than " +
                         std::to_string(MaxRowBytes / 1024) + " KiB, which no station's line is; nothing was "
                         "compiled from it");
    }
    if (got == 0 && in.eof()) return base::Ok();
    // gcount includes the line end that getline took out: "A;B" with its line end gives 4, of
    // which 3 are written; as a last line without one it gives 3, all written. An empty line gives
    // 1 and is still copied and counted. The line end added here keeps the next source from
    // continuing this one's last line.
    out.write(buffer.data(), static_cast<std::streamsize>(in.eof() ? got : got - 1)) << '\n';
    ++*lines;
    if (in.eof()) return base::Ok();
  }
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
    // A blank line or one with only a comment is skipped but still numbered, so later errors name
    // the line's true place in the file.
    if (!(words >> source.kind)) continue;
    const std::string where = file + ": line " + std::to_string(number) + ": ";
    if (!(words >> path)) return base::Error(where + "\"" + source.kind + "\" names no PATH");
    if (path.find("://") != std::string::npos) {
      if (!path.starts_with("https://")) {
        return base::Error(where + "\"" + path + "\": a list is fetched over HTTPS only (https://...)");
      }
      source.url = path;
      if (!(words >> path)) return base::Error(where + "\"" + source.kind + " " + source.url + "\" names no PATH to fetch it to");
    }
    // In /etc/ordwin/sources, "fcc/l_amat.zip" becomes "/etc/ordwin/fcc/l_amat.zip", whatever the
    // working directory is.
    source.path = path.starts_with('/') ? path : FolderOf(file) + "/" + path;
    if (source.kind == "csv") {
      if (!(words >> source.map)) return base::Error(where + "csv PATH MAP [SEPARATOR]: no MAP (e.g. call=Callsign,name=Name)");
      if (words >> separator) {
        const auto parsed = ParseSeparator(separator);
        if (!parsed) return base::Error(where + parsed.error().message());
        source.separator = *parsed;
      }
      // Parsed here only to report a bad map with its line; the text is what is kept. TakeSource
      // parses it again and uses the result unchecked, so it depends on this test.
      if (const auto map = ParseColumnMap(source.map); !map) return base::Error(where + map.error().message());
    } else if (source.kind != "list" && source.kind != "fcc-uls" && source.kind != "ised") {
      return base::Error(where + "\"" + source.kind + "\" is no kind of source: list, csv, fcc-uls or ised");
    }
    // FilesOf tells a zip from a folder by this ending alone: a download saved under another name
    // would be taken for a folder.
    if (!source.url.empty() && source.kind == "fcc-uls" && !source.path.ends_with(".zip")) {
      return base::Error(where + "the FCC's list is fetched as its zip file: PATH must end in .zip");
    }
    if (std::string rest; words >> rest) return base::Error(where + "\"" + rest + "\" follows what the line needs");
    sources.push_back(std::move(source));
  }
  if (sources.empty()) return base::Error(file + ": names no source (one a line: list, csv, fcc-uls or ised, and a PATH)");
  return sources;
}

std::vector<std::string> FilesOf(const Source& source, const std::string& path) {
  // The FCC's source may be a folder: its files are what is read.
  if (source.kind == "fcc-uls" && !path.ends_with(".zip")) return {path + "/EN.dat", path + "/HD.dat", path + "/AM.dat"};
  return {path};
}

// Compares the files themselves, not the spelling of their paths, so another path to the same file
// is found too. An output that does not exist yet matches nothing.
std::optional<std::string> SourceThatIs(const std::vector<Source>& sources, const std::string& output) {
  for (const auto& source : sources) {
    for (const auto& path : FilesOf(source, source.path)) {
      if (IsSameFile(path, output)) return path;
    }
  }
  return std::nullopt;
}

// Appends one source's lines to out. An error can come after lines were written, even after all of
// them when a file changed meanwhile, so the caller must then discard what out holds.
base::Result<SourceTaken> TakeSource(const Source& source, const std::string& read_from,
                                     std::chrono::system_clock::time_point today, std::ostream& out) {
  SourceTaken result{source, 0, "", {}};
  const auto files = FilesOf(source, read_from);
  std::vector<FileState> before;
  // Taken before the first read and in the order of files, so that the comparison by index below
  // spans the whole reading.
  for (const auto& file : files) before.push_back(StateOf(file));
  if (source.kind == "list") {
    if (auto copied = CopyList(read_from, out, &result.stations); !copied) return copied.error();
  } else if (source.kind == "csv") {
    const auto imported = ImportList(read_from, {source.separator, *ParseColumnMap(source.map)}, out);
    if (!imported) return imported.error();
    result.stations = imported->rows;
  } else {
    const auto imported = source.kind == "fcc-uls" ? ImportFccUls(read_from, today, out) : ImportIsed(read_from, out);
    if (!imported) return imported.error();
    result.counts = *imported;
    result.stations = imported->stations;
    result.date = imported->data_date;
  }
  // A file written while it was read (a new week's copied into the folder)
  // would mix two lists, or tear a record between two licensees.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (StateOf(files[i]) != before[i]) {
      return base::Error(files[i] + ": changed while it was read (a new list copied in meanwhile?); nothing was "
                                    "compiled: compile again once it is written");
    }
  }
  // The data's own date where the zip names it, else the files'.
  if (result.date.empty()) result.date = DateOf(files);
  return result;
}

base::Result<std::vector<SourceTaken>> GatherSources(const std::vector<Source>& sources, const std::string& list_path,
                                                     std::chrono::system_clock::time_point today) {
  // Emptied once, then filled by each source in turn through this one stream. The first source
  // that fails ends the run and leaves the earlier lines in the file.
  std::ofstream out(list_path, std::ios::binary | std::ios::trunc);
  if (!out) return base::Error(list_path + ": cannot write");
  std::vector<SourceTaken> taken;
  for (const auto& source : sources) {
    auto result = TakeSource(source, source.path, today, out);
    if (!result) return result.error();
    taken.push_back(std::move(*result));
  }
  // A stream stays failed after a failed write, so a disk that filled up while CopyList wrote,
  // which does not check, shows here, as does a failure to write the buffered rest.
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
    if (c.rows_not_matching > 0) {
      std::string named;
      for (const auto& row : c.rows_named) named += (named.empty() ? ": " : "; ") + row;
      // The rows named can be fewer than the rows counted: 5 counted with 3 named ends in "; ...".
      said.push_back(t.source.path + ": " + std::to_string(c.rows_not_matching) +
                     (c.rows_not_matching == 1 ? " row does" : " rows do") +
                     " not match the layout of its file, left out" + named +
                     (c.rows_not_matching > static_cast<std::int64_t>(c.rows_named.size()) ? "; ..." : ""));
    }
    if (verbose && (c.not_active || c.postcodes_in_field_10 || c.towns_without_state || c.left_out)) {
      said.push_back(t.source.path + ": " + std::to_string(c.not_active) + " licences not active, left out; " +
                     std::to_string(c.postcodes_in_field_10) +
                     " postcodes too long for the postcode's 4 characters, kept in field 10 and after the town; " +
                     std::to_string(c.towns_without_postcode) +
                     " towns without their postcode (both do not fit 20 characters); " +
                     std::to_string(c.towns_without_state) +
                     " towns without their state or province (both do not fit 20 characters); " +
                     std::to_string(c.left_out) + " values that fit no field whole, left out");
    }
  }
  return said;
}

std::string SourcesRecordPath(const std::string& station_file) { return station_file + ".sources"; }

// LastStations depends on this order of fields: it reads the first three and ignores the date,
// which may be empty.
std::string SourcesRecordText(const std::vector<SourceTaken>& taken) {
  std::string text;
  for (const auto& t : taken) {
    text += t.source.kind + "\t" + t.source.path + "\t" + std::to_string(t.stations) + "\t" + t.date + "\n";
  }
  return text;
}

std::vector<std::pair<std::string, std::int64_t>> LastStations(const std::string& station_file) {
  std::vector<std::pair<std::string, std::int64_t>> last;
  // Without a record the stream does not open, the first getline fails and the result is empty.
  std::ifstream in(SourcesRecordPath(station_file), std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind, path, stations;
    // A line with fewer than three fields is passed over; a count that does not start with a
    // number is read as 0.
    if (std::getline(fields, kind, '\t') && std::getline(fields, path, '\t') && std::getline(fields, stations, '\t')) {
      last.emplace_back(path, std::atoll(stations.c_str()));
    }
  }
  return last;
}

}  // namespace ordwin
