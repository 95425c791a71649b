// ordwin --sources FILE: one station file from several sources, named one a
// line in FILE ("#" begins a comment; a relative PATH is FILE's folder's):
//   list [URL] PATH                    a station list
//   csv [URL] PATH MAP [SEPARATOR]     a delimited list with a header row (--columns)
//   fcc-uls [URL] PATH                 the FCC's amateur licences (l_amat.zip, or its .dat files' folder)
//   ised [URL] PATH                    ISED's amateur_delim.txt, or its zip
// URL, an https:// address, is where the list is published: ordwin --fetch
// fetches it to PATH (ordwin/fetch_sources.h). Their stations are gathered
// in this order into one station list: a call in several is answered from
// the first line that has it. What each gave, and its date, is kept beside
// the station file (SourcesRecordPath).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/result.h"
#include "ordwin/licence_lists.h"

namespace ordwin {

struct Source {
  std::uint64_t line = 0;  // in the sources file
  std::string kind;        // list, csv, fcc-uls, ised
  std::string url;         // where it is published (https://...); empty: not fetched
  std::string path;        // as resolved
  std::string map;         // csv: the columns
  char separator = ',';    // csv
};

// The sources FILE names; the error names FILE, the line and what is wrong.
base::Result<std::vector<Source>> ReadSources(const std::string& file);

// The files a source's stations are read from when it is read from path
// (its own, or a download in its place): a folder's EN.dat, HD.dat and
// AM.dat, else path.
std::vector<std::string> FilesOf(const Source& source, const std::string& path);

struct SourceTaken {
  Source source;
  std::int64_t stations = 0;
  std::string date;  // YYYY-MM-DD: the data's own where it says (the FCC's zip), else the file's
  LicenceListCounts counts;
};

// The path of a source that is the file `output` itself, if any.
std::optional<std::string> SourceThatIs(const std::vector<Source>& sources, const std::string& output);

// One source's stations written to out as station list lines, read from
// read_from (its path, or a download in its place). The error names the
// file: one that cannot be read, a line longer than any record, a file
// that changed while it was read.
base::Result<SourceTaken> TakeSource(const Source& source, const std::string& read_from,
                                     std::chrono::system_clock::time_point today, std::ostream& out);

// Every source's stations, in order, written to list_path as one station list.
base::Result<std::vector<SourceTaken>> GatherSources(const std::vector<Source>& sources, const std::string& list_path,
                                                     std::chrono::system_clock::time_point today);

// What ordwin says of each source (what it gave, its lines in the list,
// its date, the rows left out because they do not match their layout)
// and, when verbose, what did not fit.
std::vector<std::string> SourcesSaid(const std::string& file, const std::vector<SourceTaken>& taken, bool verbose);

// "OUTPUT.sources": one line a source, KIND TAB PATH TAB STATIONS TAB DATE,
// read by velmod to say what the callbook was made from.
std::string SourcesRecordPath(const std::string& station_file);
std::string SourcesRecordText(const std::vector<SourceTaken>& taken);
// The stations each source gave the callbook at station_file, by path, as
// its record says; none when there is no record.
std::vector<std::pair<std::string, std::int64_t>> LastStations(const std::string& station_file);

}  // namespace ordwin
