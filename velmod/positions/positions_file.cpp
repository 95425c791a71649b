#include "velmod/positions/positions_file.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/sanitized.h"

namespace velmod {
namespace {

// No velmod kept a station heard before 2000; a station heard more than a
// day ahead of the clock was not heard yet. A clock that is not set (a
// computer without one, before it reaches a time server) judges no time
// ahead of it: what was kept stays for a clock that is.
constexpr std::int64_t kFirstSecond = 946684800;  // 2000-01-01 00:00 UTC
constexpr auto kAheadAllowed = std::chrono::hours(24);

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Quoted(std::string_view text) { return "\"" + base::Sanitized(text.substr(0, 40)) + "\""; }

base::Result<double> Degrees(std::string_view text, const char* what, double bound) {
  double value = 0;
  if (!ParseNumber(text, value) || !std::isfinite(value)) {
    return base::Error(std::string("the ") + what + " " + Quoted(text) + " is no number");
  }
  if (std::fabs(value) > bound) {
    return base::Error(std::string("the ") + what + " " + Quoted(text) + " is off the earth (-" +
                       std::to_string(static_cast<int>(bound)) + " to " + std::to_string(static_cast<int>(bound)) + ")");
  }
  return value;
}

}  // namespace

void AppendPositionLine(std::string& text, const HeardPosition& heard) {
  char buffer[32];
  const auto number = [&](auto value) {
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    text.append(buffer, end);
  };
  text += heard.station.text();
  text += ' ';
  number(heard.position.latitude);
  text += ' ';
  number(heard.position.longitude);
  text += ' ';
  number(heard.position.ambiguity);
  text += ' ';
  number(static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(heard.heard.time_since_epoch()).count()));
  text += ' ';
  text += LinkText(heard.link);
  text += '\n';
}

base::Result<HeardPosition> ParsePositionLine(std::string_view line, WallTime now) {
  std::array<std::string_view, 6> field;
  std::size_t fields = 0;
  for (std::size_t start = 0; start <= line.size();) {
    const auto space = std::min(line.find(' ', start), line.size());
    if (fields < field.size()) field[fields] = line.substr(start, space - start);
    ++fields;
    start = space + 1;
  }
  if (fields != field.size()) {
    return base::Error("holds " + std::to_string(fields) + (fields == 1 ? " field" : " fields") + ", not the 6 of \"CALL LAT LON AMBIGUITY HEARD LINK\"");
  }
  const auto station = aprs::CallSign::Parse(field[0]);
  if (!station) return base::Error(Quoted(field[0]) + " is no call sign");
  const auto latitude = Degrees(field[1], "latitude", 90);
  if (!latitude) return latitude.error();
  const auto longitude = Degrees(field[2], "longitude", 180);
  if (!longitude) return longitude.error();
  int ambiguity = 0;
  if (!ParseNumber(field[3], ambiguity) || ambiguity < 0 || ambiguity > 4) {
    return base::Error("the digits left out " + Quoted(field[3]) + " are not 0 to 4");
  }
  long long seconds = 0;
  if (!ParseNumber(field[4], seconds)) return base::Error("the time heard " + Quoted(field[4]) + " is no number of seconds");
  if (seconds < kFirstSecond) return base::Error("the time heard " + Quoted(field[4]) + " is before 2000");
  const auto now_seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (now_seconds >= kFirstSecond &&
      seconds > now_seconds + std::chrono::duration_cast<std::chrono::seconds>(kAheadAllowed).count()) {
    return base::Error("the time heard " + Quoted(field[4]) + " is ahead of the clock");
  }
  const auto link = ParseLinkText(field[5]);
  if (!link) return base::Error(Quoted(field[5]) + " is no link");
  return HeardPosition{*station, {*latitude, *longitude, ambiguity}, WallTime{} + std::chrono::seconds(seconds), *link};
}

std::string PositionsText(HeardPositions& table) {
  std::string text;
  table.BeginWalk();
  while (!table.Walk(4096, [&](const HeardPosition& heard) { AppendPositionLine(text, heard); })) {
  }
  return text;
}

void PositionsFileReader::Line(std::string_view line) {
  ++line_number_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() && !overlong_) return;
  auto heard = overlong_ ? base::Result<HeardPosition>(base::Error("is longer than any station's line"))
                         : ParsePositionLine(line, now_);
  overlong_ = false;
  if (!heard) {
    if (++dropped_ <= MaxNamed) named_.push_back("line " + std::to_string(line_number_) + ": " + heard.error().message());
    return;
  }
  ++read_;
  table_.Restore(*heard);
}

void PositionsFileReader::Feed(std::string_view part) {
  for (;;) {
    const auto end = part.find('\n');
    if (end == std::string_view::npos) break;
    if (partial_.empty()) {
      Line(part.substr(0, end));
    } else {
      partial_.append(part.substr(0, end));
      Line(partial_);
      partial_.clear();
    }
    part.remove_prefix(end + 1);
  }
  // A line cut between parts waits for its end, but no longer than a
  // station's line can be: a file of one endless line costs no memory.
  if (overlong_ || partial_.size() + part.size() > kLongestLine) {
    overlong_ = true;
    partial_.clear();
  } else {
    partial_.append(part);
  }
}

void PositionsFileReader::End() {
  if (!partial_.empty() || overlong_) Line(std::exchange(partial_, {}));
}

void LoadPositionsText(HeardPositions& table, std::string_view text, WallTime now, PositionsFileReader* reader) {
  PositionsFileReader own(table, now);
  PositionsFileReader& feeding = reader ? *reader : own;
  feeding.Feed(text);
  feeding.End();
  table.EndRestore();
}

}  // namespace velmod
