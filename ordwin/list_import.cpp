/*
 * Turns a delimited table with a header row into station list lines of ";"-separated fields.
 * ImportList reads the source in chunks through ForEachRow; each chunk passes first through
 * QuoteTracker, which finds oversized rows and quotes left open, then through libcsv, whose
 * callbacks gather one row in Rows and hand it on. The first row is the header, in which ColumnsOf
 * finds the wanted columns; later rows are filled in by column index and written by ListLine. A
 * row callback answers with an error text, and an empty one means carry on.
 */
#include "ordwin/list_import.h"

#include <csv.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <fstream>
#include <map>

#include "base/cp1252.h"
#include "base/trim.h"
#include "qthfile/station_record.h"

namespace ordwin {
namespace {

// Where each row begins, and a quote that is never closed: the quoting
// libcsv reads (a quote opens a value only at its start, "" inside one is
// a quote), followed byte by byte, since libcsv itself tells neither.
class QuoteTracker {
 public:
  explicit QuoteTracker(char separator) : separator_(separator) {}
  // Chunks may be cut anywhere, even between the two quotes of a "" pair: what is needed to go on
  // is kept in the members.
  void Feed(std::string_view bytes) {
    for (const char c : bytes) {
      // Counted before the row end is handled, so that row_line_ becomes the line the next row
      // begins on. Line ends inside quotes count too, which keeps the numbers those of the text
      // file.
      if (c == '\n') ++line_;
      // A row ends at a line end outside quotes (one that follows a
      // quote closing a value is outside).
      if (c == '\n' && (!quoted_ || closing_)) {
        row_bytes_ = 0;
        row_line_ = line_;
      } else if (++row_bytes_ > MaxRowBytes && too_long_ == 0) {
        // Only the first oversized row is kept, by the line it began on.
        too_long_ = row_line_;
      }
      if (quoted_) {
        if (closing_) {
          // The byte after a quote inside a quoted value decides what that quote was. In "x""y"
          // the second quote sets closing_ and the third clears it, so the value goes on; after
          // the last one a separator or line end follows, and the value is closed.
          closing_ = false;
          if (c == '"') continue;  // "" inside a quoted value
          quoted_ = false;
        } else {
          if (c == '"') closing_ = true;
          continue;
        }
      }
      if (c == '"' && at_value_start_) {
        quoted_ = true;
        opened_on_ = line_;
      }
      // Spaces before a value leave it at its start, so a quote after them still opens it; after
      // any other character a quote is plain text.
      at_value_start_ = c == separator_ || c == '\n' || c == '\r' || (at_value_start_ && c == ' ');
    }
  }
  // The line a quote still open at the end opened on; 0 when none is.
  std::uint64_t unclosed() const { return quoted_ && !closing_ ? opened_on_ : 0; }
  // The line where a row longer than MaxRowBytes began; 0 when none did.
  std::uint64_t too_long() const { return too_long_; }

 private:
  char separator_;
  std::uint64_t row_bytes_ = 0, row_line_ = 1, too_long_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t opened_on_ = 0;
  // closing_ means that the last byte was a quote inside a quoted value. If the input ends there
  // the value counts as closed, which is why unclosed() looks at both flags.
  bool quoted_ = false, closing_ = false, at_value_start_ = true;
};

// A header's name as matched: without spaces around, in lower case.
std::string HeaderKey(std::string_view name) {
  return base::LowerCp1252(base::Trim(name));
}

// The rows as libcsv hands them over, each handed on as it ends: memory
// holds one row, whatever the list's size.
struct Rows {
  // Not owned: the function must outlive the parsing.
  const std::function<std::string(std::vector<std::string>&)>* on_row = nullptr;
  std::vector<std::string> row;
  std::string error;  // what on_row said: the reading stops

  // Called by libcsv for each value. The text is copied, as libcsv uses its buffer again for the
  // next value.
  static void Field(void* text, std::size_t length, void* data) {
    static_cast<Rows*>(data)->row.emplace_back(static_cast<const char*>(text), text ? length : 0);
  }
  static void End(int, void* data) {
    auto* self = static_cast<Rows*>(data);
    // libcsv parses its chunk to the end even after an error, so the rows left in it are dropped
    // here and the first error stands.
    if (self->error.empty()) self->error = (*self->on_row)(self->row);
    self->row.clear();
  }
};

}  // namespace

// A ";" in a value is the list's separator (written as ","), a line end in
// one (a quoted value over several lines) a space.
std::string ListLine(std::array<std::string, qthfile::StationFieldCount>& fields, std::int64_t* semicolons) {
  // Every field is written, empty or not, so that each keeps its place in the line. *semicolons is
  // added to, not reset: the caller sums it over all rows. A CR LF inside a value becomes two
  // spaces.
  std::string line;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (f) line += ';';
    for (char c : fields[f]) {
      if (c == ';') {
        c = ',';
        ++*semicolons;
      }
      if (c == '\r' || c == '\n') c = ' ';
      line += c;
    }
  }
  return line;
}

namespace {

// The space test for tab-separated lists: libcsv's default counts a tab as space too, but here it
// separates values, and an empty column must keep its place.
int OnlySpace(unsigned char c) { return c == ' ' ? 1 : 0; }

}  // namespace

base::Result<char> ParseSeparator(std::string_view text) {
  if (text == "tab" || text == "\t") return '\t';
  if (text == "," || text == "|" || text == ";") return text[0];
  return base::Error("--separator \"" + std::string(text) + "\" is none of \",\", tab, \"|\" and \";\"");
}

// "call=Call,name=First+Last" gives (11, "Call"), (1, "First"), (1, "Last"): one pair for each
// column, in the order in which they are joined. As "," and "+" divide the text, a column whose
// name holds one cannot be named here.
base::Result<std::vector<std::pair<int, std::string>>> ParseColumnMap(std::string_view text) {
  static const std::map<std::string, int, std::less<>> kNames = {
      {"name", 1}, {"address", 3}, {"postcode", 5}, {"town", 6}, {"call", 11}};
  std::vector<std::pair<int, std::string>> columns;
  bool call = false;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto equals = item.find('=');
    const std::string_view field = base::Trim(item.substr(0, equals));
    const std::string_view column = equals == std::string_view::npos ? "" : base::Trim(item.substr(equals + 1));
    int number = 0;
    if (const auto named = kNames.find(field); named != kNames.end()) {
      // At most two digits, so std::stoi can neither fail nor overflow. Anything else leaves
      // number at 0, which is refused below, as "0" and "14" are.
      number = named->second;
    } else if (field.size() <= 2 && !field.empty() && field.find_first_not_of("0123456789") == std::string_view::npos) {
      number = std::stoi(std::string(field));
    }
    if (number < 1 || number > static_cast<int>(qthfile::StationFieldCount) || column.empty()) {
      return base::Error("--columns: \"" + std::string(item) +
                         "\" is not FIELD=COLUMN (FIELD: name, address, postcode, town, call, or 1 to 13)");
    }
    // The call sign may be given by name or as 11; either satisfies the check at the end.
    call = call || number == static_cast<int>(qthfile::StationField::CallSign);
    for (std::string_view rest = column; !rest.empty();) {
      const auto plus = rest.find('+');
      const std::string_view part = base::Trim(rest.substr(0, plus));
      if (part.empty()) return base::Error("--columns: \"" + std::string(item) + "\" joins an empty column");
      columns.emplace_back(number, std::string(part));
      rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
    }
  }
  if (!call) return base::Error("--columns names no column for the call sign (call=COLUMN)");
  return columns;
}

base::Status ForEachRow(const std::string& source, char separator,
                        const std::function<std::string(std::vector<std::string>& row)>& on_row) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return base::Error(source + ": cannot open");
  return ForEachRowFrom(
      source,
      [&](char* buffer, std::size_t size) -> long {
        in.read(buffer, static_cast<std::streamsize>(size));
        // A short read at the end of the file sets failbit but not badbit, so its bytes still
        // count; the read after it gives 0, which ends the loop.
        return in.bad() ? -1 : static_cast<long>(in.gcount());
      },
      separator, on_row);
}

// read returns the bytes it put in the buffer, 0 at the end and a negative number on failure.
// Errors from on_row are passed on as they are, so on_row names the source itself.
base::Status ForEachRowFrom(const std::string& source, const std::function<long(char*, std::size_t)>& read,
                            char separator, const std::function<std::string(std::vector<std::string>& row)>& on_row) {
  csv_parser parser;
  if (csv_init(&parser, CSV_APPEND_NULL) != 0) throw std::bad_alloc();
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  if (separator == '\t') csv_set_space_func(&parser, OnlySpace);
  Rows rows;
  rows.on_row = &on_row;
  QuoteTracker quotes(separator);
  std::array<char, 65536> buffer;
  bool parsed = true, first = true;
  std::int64_t rows_read = 0;
  // Counts the rows handed over, the header among them, so that a read or parse error can say how
  // far it got.
  const std::function<std::string(std::vector<std::string>&)> counting = [&](std::vector<std::string>& row) {
    ++rows_read;
    return on_row(row);
  };
  rows.on_row = &counting;
  long got = 0;
  while (rows.error.empty() && (got = read(buffer.data(), buffer.size())) > 0) {
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
    // A spreadsheet's "CSV UTF-8" export begins with a byte order mark.
    if (std::exchange(first, false) && chunk.starts_with(base::Utf8ByteOrderMark)) {
      // Left in, the mark would become part of the first column's name, which would then match
      // nothing, and a quote right after it would not count as opening a value.
      chunk.remove_prefix(base::Utf8ByteOrderMark.size());
    }
    quotes.Feed(chunk);
    // Looked at before libcsv gets the chunk: it holds a whole value in memory, so a runaway row
    // has to be stopped here.
    if (quotes.too_long() > 0) {
      csv_free(&parser);
      return base::Error(source + ": line " + std::to_string(quotes.too_long()) + ": a row longer than " +
                         std::to_string(MaxRowBytes / 1024) + " KiB, which no station's record is (a damaged file, or "
                         "a quote never closed?); nothing was imported");
    }
    if (csv_parse(&parser, chunk.data(), chunk.size(), Rows::Field, Rows::End, &rows) != chunk.size()) {
      parsed = false;
      break;
    }
  }
  if (got < 0) {
    csv_free(&parser);
    return base::Error(source + ": cannot be read past row " + std::to_string(rows_read) + " (damaged?)");
  }
  // Fetched before csv_free, while the parser still holds its error.
  const std::string parse_error = parsed ? "" : csv_strerror(csv_error(&parser));
  // Only when no row was refused: reading stops early then, and a quote open at that point may
  // well be closed further on.
  if (const auto line = quotes.unclosed(); line > 0 && rows.error.empty()) {
    // Without this the quote would take the rest of the list into one value.
    rows.error = source + ": line " + std::to_string(line) + ": a quote (\") opens a value here that is never "
                 "closed; nothing was imported (close it, or double a quote inside a value: \"\")";
  }
  // Hands over a last row that has no line end. on_row may refuse that one too, so rows.error is
  // looked at again below.
  if (rows.error.empty()) csv_fini(&parser, Rows::Field, Rows::End, &rows);
  csv_free(&parser);
  if (!parsed) return base::Error(source + ": row " + std::to_string(rows_read + 1) + ": " + parse_error);
  if (!rows.error.empty()) return base::Error(rows.error);
  return base::Ok();
}

// Returns the message for the first column not found, or nothing when all were. take gets one
// entry for each of columns, in the same order, so joined columns stay in sequence. If the header
// holds a name twice, the first one is taken.
std::optional<std::string> ColumnsOf(const std::vector<std::string>& header,
                                     const std::vector<std::pair<int, std::string>>& columns,
                                     std::vector<std::pair<int, std::size_t>>* take) {
  for (const auto& [field, name] : columns) {
    std::size_t index = 0;
    while (index < header.size() && HeaderKey(header[index]) != HeaderKey(name)) ++index;
    if (index == header.size()) {
      std::string found;
      for (const auto& column : header) found += (found.empty() ? "\"" : ", \"") + std::string(base::Trim(column)) + "\"";
      return "the header row has no column \"" + name + "\" (its columns: " + found + ")";
    }
    take->emplace_back(field, index);
  }
  return std::nullopt;
}

base::Result<ImportSummary> ImportList(const std::string& source, const ImportSettings& settings,
                                       const std::string& list_path) {
  // The list is emptied before the source is opened, so the two paths must not name the same file.
  std::ofstream out(list_path, std::ios::binary | std::ios::trunc);
  auto imported = ImportList(source, settings, out);
  // A stream that failed to open or to write stays failed, so this one test covers both. An error
  // of the import itself is returned first.
  if (imported && !out.flush()) return base::Error(list_path + ": cannot write");
  return imported;
}

base::Result<ImportSummary> ImportList(const std::string& source, const ImportSettings& settings, std::ostream& out) {
  ImportSummary summary;
  bool header_read = false;
  std::vector<std::pair<int, std::size_t>> take;  // field number, column index
  const auto read = ForEachRow(source, settings.separator, [&](std::vector<std::string>& row) -> std::string {
    if (!std::exchange(header_read, true)) {
      const auto missing = ColumnsOf(row, settings.columns, &take);
      return missing ? source + ": " + *missing : "";
    }
    // Fresh for each row: fields that no column feeds stay empty.
    std::array<std::string, qthfile::StationFieldCount> fields;
    for (const auto& [field, index] : take) {
      // Columns joined into one field (a first name and a surname) are
      // joined by a space.
      std::string& value = fields[static_cast<std::size_t>(field - 1)];
      // A row shorter than the header gives empty values for the columns it lacks.
      const std::string_view part = index < row.size() ? std::string_view(row[index]) : std::string_view();
      // The space goes only between two parts that hold text: "Ann" and "Lee" give "Ann Lee",
      // while "Ann" and an empty surname give "Ann".
      if (!value.empty() && !base::Trim(part).empty()) value += ' ';
      value += part;
    }
    out << ListLine(fields, &summary.semicolons_replaced) << '\n';
    ++summary.rows;
    return "";
  });
  if (!read) return read.error();
  // Reached when the source holds no row at all, as an empty file does.
  if (!header_read) return base::Error(source + ": no header row naming the columns");
  return summary;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // stat follows symbolic links, so a link and its target count as the same file, as do two hard
  // links. If either path cannot be examined, for one because it does not exist yet, the answer is
  // false.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace ordwin
