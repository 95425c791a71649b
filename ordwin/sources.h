// ordwin --sources FILE: one station file from several sources, named one a
// line in FILE ("#" begins a comment; a relative PATH is FILE's folder's):
//   list PATH                      a station list
//   csv PATH MAP [SEPARATOR]       a delimited list with a header row (--columns)
//   fcc-uls PATH                   the FCC's amateur licences (l_amat.zip, or its .dat files' folder)
//   ised PATH                      ISED's amateur_delim.txt, or its zip
// Their stations are gathered in this order into one station list: a call
// in several is answered from the first line that has it. What each gave,
// and its date, is kept beside the station file (SourcesRecordPath).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ordwin/licence_lists.h"

namespace ordwin {

struct Source {
  std::uint64_t line = 0;  // in the sources file
  std::string kind;        // list, csv, fcc-uls, ised
  std::string path;        // as resolved
  std::string map;         // csv: the columns
  char separator = ',';    // csv
};

// The sources FILE names; the error names FILE, the line and what is wrong.
base::Result<std::vector<Source>> ReadSources(const std::string& file);

struct SourceTaken {
  Source source;
  std::int64_t stations = 0;
  std::string date;  // YYYY-MM-DD: the data's own where it says (the FCC's zip), else the file's
  LicenceListCounts counts;
};

// The path of a source that is the file `output` itself, if any.
std::optional<std::string> SourceThatIs(const std::vector<Source>& sources, const std::string& output);

// Every source's stations, in order, written to list_path as one station list.
base::Result<std::vector<SourceTaken>> GatherSources(const std::vector<Source>& sources, const std::string& list_path,
                                                     std::chrono::system_clock::time_point today);

// What ordwin says of each source (what it gave, its lines in the list,
// its date) and, when verbose, what did not fit.
std::vector<std::string> SourcesSaid(const std::string& file, const std::vector<SourceTaken>& taken, bool verbose);

// "OUTPUT.sources": one line a source, KIND TAB PATH TAB STATIONS TAB DATE,
// read by velmod to say what the callbook was made from.
std::string SourcesRecordPath(const std::string& station_file);
std::string SourcesRecordText(const std::vector<SourceTaken>& taken);

}  // namespace ordwin
