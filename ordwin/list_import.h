// A station list exported from elsewhere (a national list, a spreadsheet)
// as delimited text: a header row naming the columns, then one station a
// row, fields separated by a comma, a tab, "|" or ";", quoted as CSV has
// them. Named columns are mapped to the 13 fields of a station list line,
// and the rows are written as such lines for the conversion to read. Parsed
// with libcsv.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace ordwin {

struct ImportSettings {
  char separator = ',';
  // Field number (1 to 13) and the header of the column that fills it.
  std::vector<std::pair<int, std::string>> columns;
};

// "--separator" text: "," "tab" "|" ";" (or a tab character).
base::Result<char> ParseSeparator(std::string_view text);
// "name=Name,call=Callsign,6=City": a field by its name (name, address,
// postcode, town, call) or number (1 to 13), "=", a column's header, or
// several joined by "+" ("name=First+Surname": joined by a space). At least
// the call sign's field must be named.
base::Result<std::vector<std::pair<int, std::string>>> ParseColumnMap(std::string_view text);

struct ImportSummary {
  std::int64_t rows = 0;
  std::int64_t semicolons_replaced = 0;  // ";" in a value: the list's separator, written as ","
};

// Reads source and writes the station list to list_path (one line a row,
// in the order of the rows), a row at a time: memory does not grow with
// the list. A byte order mark before the header is skipped, and the
// columns are matched by name whatever their case. The error names the
// file and the row or line (a quote never closed), or the column header
// that is not there with those that are.
base::Result<ImportSummary> ImportList(const std::string& source, const ImportSettings& settings,
                                       const std::string& list_path);
// The same, the lines to out.
base::Result<ImportSummary> ImportList(const std::string& source, const ImportSettings& settings, std::ostream& out);

// The longest row or line a list's record may take: no station's record
// is a hundredth of it. A longer one is refused with its line, so that
// memory stays bounded whatever a file holds.
inline constexpr std::size_t MaxRowBytes = 64 * 1024;

// Each row of a delimited file, in order, handed to on_row, which returns
// why the reading must stop (empty: it goes on). The error names the file
// and the row, the line of a quote never closed, or the line where a row
// longer than MaxRowBytes began.
base::Status ForEachRow(const std::string& source, char separator,
                        const std::function<std::string(std::vector<std::string>& row)>& on_row);
// The same from read (up to size bytes into buffer; 0 at the end, -1 when
// it cannot be read), named source in its errors.
base::Status ForEachRowFrom(const std::string& source, const std::function<long(char*, std::size_t)>& read,
                            char separator, const std::function<std::string(std::vector<std::string>& row)>& on_row);
// The index of each named column in header (by name, whatever the case);
// why not, naming the columns there, when one is missing.
std::optional<std::string> ColumnsOf(const std::vector<std::string>& header,
                                     const std::vector<std::pair<int, std::string>>& columns,
                                     std::vector<std::pair<int, std::size_t>>* take);
// A station list line of the 13 fields (a ";" in a value written as ",",
// counted in semicolons).
std::string ListLine(std::array<std::string, 13>& fields, std::int64_t* semicolons);

// Whether the two paths name one file (both existing).
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace ordwin
