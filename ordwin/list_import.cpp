/*
 * Turns option text into import settings and a delimited file into station list lines.
 * ParseSeparator and ParseColumnMap supply the two settings; ImportList then runs libcsv over the
 * source, whose callbacks collect all rows in memory. The first row is the header, used to turn
 * column names into indexes before the output is opened, so a parse error or an absent column
 * leaves an existing list file untouched.
 */
#include "ordwin/list_import.h"

#include <csv.h>

#include <array>
#include <fstream>
#include <map>

#include "base/trim.h"
#include "qthfile/station_record.h"

namespace ordwin {
namespace {

// The rows as libcsv hands them over, field by field.
struct Rows {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  // libcsv calls Field at the end of each field and End at the end of each row; data is the Rows
  // object given to csv_parse and csv_fini. The text is copied because the parser reuses its
  // buffer.
  static void Field(void* text, std::size_t length, void* data) {
    static_cast<Rows*>(data)->row.emplace_back(static_cast<const char*>(text), text ? length : 0);
  }
  static void End(int, void* data) {
    auto* self = static_cast<Rows*>(data);
    self->rows.push_back(std::move(self->row));
    // A moved-from vector has no guaranteed content, so it is cleared before the next row's fields
    // are added.
    self->row.clear();
  }
};

int OnlySpace(unsigned char c) { return c == ' ' ? 1 : 0; }

}  // namespace

base::Result<char> ParseSeparator(std::string_view text) {
  if (text == "tab" || text == "\t") return '\t';
  if (text == "," || text == "|" || text == ";") return text[0];
  return base::Error("--separator \"" + std::string(text) + "\" is none of \",\", tab, \"|\" and \";\"");
}

base::Result<std::vector<std::pair<int, std::string>>> ParseColumnMap(std::string_view text) {
  static const std::map<std::string, int, std::less<>> kNames = {
      {"name", 1}, {"address", 3}, {"postcode", 5}, {"town", 6}, {"call", 11}};
  std::vector<std::pair<int, std::string>> columns;
  bool call = false;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The rest is cut off before the item is examined, so the loop always advances. A comma at the
    // very end adds no item, but an empty item between two commas is refused below.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto equals = item.find('=');
    const std::string_view field = base::Trim(item.substr(0, equals));
    const std::string_view column = equals == std::string_view::npos ? "" : base::Trim(item.substr(equals + 1));
    int number = 0;
    if (const auto named = kNames.find(field); named != kNames.end()) {
      number = named->second;
    } else if (field.size() <= 2 && !field.empty() && field.find_first_not_of("0123456789") == std::string_view::npos) {
      number = std::stoi(std::string(field));
    }
    if (number < 1 || number > static_cast<int>(qthfile::StationFieldCount) || column.empty()) {
      return base::Error("--columns: \"" + std::string(item) +
                         "\" is not FIELD=COLUMN (FIELD: name, address, postcode, town, call, or 1 to 13)");
    }
    call = call || number == static_cast<int>(qthfile::StationField::CallSign);
    columns.emplace_back(number, std::string(column));
  }
  if (!call) return base::Error("--columns names no column for the call sign (call=COLUMN)");
  return columns;
}

base::Result<ImportSummary> ImportList(const std::string& source, const ImportSettings& settings,
                                       const std::string& list_path) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return base::Error(source + ": cannot open");
  csv_parser parser;
  if (csv_init(&parser, CSV_APPEND_NULL) != 0) throw std::bad_alloc();
  csv_set_delim(&parser, static_cast<unsigned char>(settings.separator));
  // With a tab as separator only the blank counts as padding around a field, so a tab is never
  // stripped as space.
  if (settings.separator == '\t') csv_set_space_func(&parser, OnlySpace);
  Rows rows;
  std::array<char, 65536> buffer;
  bool parsed = true;
  // The last read usually comes up short and sets the stream's fail state; gcount() still lets
  // that remainder be parsed.
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    if (csv_parse(&parser, buffer.data(), got, Rows::Field, Rows::End, &rows) != got) {
      parsed = false;
      break;
    }
  }
  // The error text is fetched while the parser still exists, before csv_free.
  const std::string parse_error = parsed ? "" : csv_strerror(csv_error(&parser));
  // csv_fini hands over a last row that has no line end; without it that station would be lost.
  csv_fini(&parser, Rows::Field, Rows::End, &rows);
  csv_free(&parser);
  if (!parsed) {
    // Rows count from the header as 1: after three complete rows the error names row 4.
    return base::Error(source + ": row " + std::to_string(rows.rows.size() + 1) + ": " + parse_error);
  }
  if (rows.rows.empty()) return base::Error(source + ": no header row naming the columns");
  const auto& header = rows.rows.front();
  std::vector<std::pair<int, std::size_t>> take;  // field number, column index
  for (const auto& [field, name] : settings.columns) {
    // Header names are compared trimmed but case-sensitively, and the leftmost match wins.
    std::size_t index = 0;
    while (index < header.size() && base::Trim(header[index]) != name) ++index;
    if (index == header.size()) return base::Error(source + ": the header row has no column \"" + name + "\"");
    take.emplace_back(field, index);
  }
  std::ofstream out(list_path, std::ios::binary | std::ios::trunc);
  ImportSummary summary;
  for (std::size_t r = 1; r < rows.rows.size(); ++r) {
    std::array<std::string, qthfile::StationFieldCount> fields;
    for (const auto& [field, index] : take) {
      // A row shorter than the header gives empty text for the columns it does not reach.
      std::string value = index < rows.rows[r].size() ? rows.rows[r][index] : "";
      // The list format has no quoting, so a semicolon or line break left in a value would shift
      // fields or split the station's line. "Mill; 5" becomes "Mill, 5" and counts one
      // replacement.
      for (char& c : value) {
        if (c == ';') {
          c = ',';
          ++summary.semicolons_replaced;
        }
        if (c == '\r' || c == '\n') c = ' ';  // a quoted value over several lines
      }
      fields[static_cast<std::size_t>(field - 1)] = value;
    }
    for (std::size_t f = 0; f < fields.size(); ++f) out << (f ? ";" : "") << fields[f];
    out << '\n';
    ++summary.rows;
  }
  // Stream errors persist, so this one test also catches a failed open and any earlier failed
  // write.
  if (!out.flush()) return base::Error(list_path + ": cannot write");
  return summary;
}

}  // namespace ordwin
