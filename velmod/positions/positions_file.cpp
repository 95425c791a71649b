#include "velmod/positions/positions_file.h"

#include <cmath>

#include "velmod/core/kept_text.h"

namespace velmod {
namespace {

// No velmod kept a station heard before 2000; a station heard more than a
// day ahead of the clock was not heard yet. A clock that is not set (a
// computer without one, before it reaches a time server) judges no time
// ahead of it: what was kept stays for a clock that is.
constexpr std::int64_t kFirstSecond = 946684800;  // 2000-01-01 00:00 UTC
constexpr auto kAheadAllowed = std::chrono::hours(24);
// The last second a time of the clock can hold.
constexpr std::int64_t kLastSecond = std::chrono::duration_cast<std::chrono::seconds>(WallTime::duration::max()).count();

base::Result<double> Degrees(KeptFields& fields, const char* what, double bound) {
  const auto text = fields.RawWord();
  KeptFields field(text);
  const auto value = field.Decimal(what);
  if (!value) return value.error();
  if (std::fabs(*value) > bound) {
    return base::Error(NamedField(what, text) + " is off the earth (-" + std::to_string(static_cast<int>(bound)) + " to " +
                       std::to_string(static_cast<int>(bound)) + ")");
  }
  return *value;
}

}  // namespace

void AppendPositionLine(std::string& text, const HeardPosition& heard) {
  KeptRecord(text, heard.station.text())
      .Decimal(heard.position.latitude)
      .Decimal(heard.position.longitude)
      .Number(heard.position.ambiguity)
      .Seconds(heard.heard)
      .Link(heard.link);
}

base::Result<HeardPosition> ParsePositionLine(std::string_view line, WallTime now) {
  KeptFields fields(line);
  if (const auto words = fields.WordsLeft(); words != 6 || line.find('\t') != std::string_view::npos) {
    return base::Error("holds " + std::to_string(words) + (words == 1 ? " field" : " fields") +
                       ", not the 6 of \"CALL LAT LON AMBIGUITY HEARD LINK\"");
  }
  const auto station = fields.Call("station");
  if (!station) return station.error();
  const auto latitude = Degrees(fields, "latitude", 90);
  if (!latitude) return latitude.error();
  const auto longitude = Degrees(fields, "longitude", 180);
  if (!longitude) return longitude.error();
  const auto ambiguity = fields.Number("digits left out", 0, 4);
  if (!ambiguity) return ambiguity.error();
  const auto heard = fields.Number("time heard");
  if (!heard) return heard.error();
  const long long seconds = *heard;
  const auto named = [&] { return NamedField("time heard", std::to_string(seconds)); };
  if (seconds < kFirstSecond) return base::Error(named() + " is before 2000");
  if (seconds > kLastSecond) return base::Error(named() + " is ahead of any clock");
  const auto now_seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (now_seconds >= kFirstSecond &&
      seconds > now_seconds + std::chrono::duration_cast<std::chrono::seconds>(kAheadAllowed).count()) {
    return base::Error(named() + " is ahead of the clock");
  }
  const auto link = fields.Link("link");
  if (!link) return link.error();
  return HeardPosition{*station, {*latitude, *longitude, static_cast<int>(*ambiguity)}, WallTime{} + std::chrono::seconds(seconds), *link};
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
    if (++dropped_ <= MaxNamed) named_.push_back(KeptLines::NamedLine(line_number_, line, heard.error().message()));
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
  // A last line without its line end was cut short: not trusted.
  if (overlong_) Line(std::exchange(partial_, {}));
  if (partial_.empty()) return;
  ++line_number_;
  if (++dropped_ <= MaxNamed) {
    named_.push_back(KeptLines::NamedLine(line_number_, partial_, "no line end: the file was cut short"));
  }
  partial_.clear();
}

void LoadPositionsText(HeardPositions& table, std::string_view text, WallTime now, PositionsFileReader* reader) {
  PositionsFileReader own(table, now);
  PositionsFileReader& feeding = reader ? *reader : own;
  feeding.Feed(text);
  feeding.End();
  table.EndRestore();
}

}  // namespace velmod
