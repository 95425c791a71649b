// Each link's ups and downs over the week, as a picture: a row a link,
// green while it stood, red while it was down, grey while velmod did not
// run, and nothing where nothing is known.
#include <algorithm>

#include "velmod/page/svg_parts.h"
#include "velmod/page/week_pictures.h"

namespace velmod {
namespace {

// In pixels: a row is 34 high, with its label at 11 and its bar from 14 to 28, which leaves 6
// before the next row.
constexpr int kTop = 4, kRow = 34, kBar = 14;
// The width of a bar's own drawing, one unit a second: 168 hours are 604800 units, so seconds
// serve as x and width without scaling.
constexpr long long kWeekSeconds = WeekHistory::HoursShown * 3600LL;

const char* Colour(LinkState state) {
  return state == LinkState::Up ? "#2a8a4a" : state == LinkState::Down ? "#c0392b" : "#bbbbbb";
}

// What one row's changes add up to. Time velmod did not run goes into neither sum, and last_down
// means something only when downs is above 0.
struct Spans {
  double up = 0, down = 0;  // seconds
  int downs = 0;            // times it went down within the week
  WallTime last_down{};
};

}  // namespace

std::string LinksFigure(const StatusSnapshot& s, const TimeText& time_text) {
  // The links as the page lists them, then any the history holds besides.
  std::vector<const LinkWeek*> rows;
  // Matched by name; a link with no entry in link_weeks gets no row here.
  for (const auto& link : s.links) {
    for (const auto& week : s.link_weeks) {
      if (week.name == link.name) rows.push_back(&week);
    }
  }
  for (const auto& week : s.link_weeks) {
    // Compares addresses, not names, as rows points into s.link_weeks itself.
    if (std::find(rows.begin(), rows.end(), &week) == rows.end()) rows.push_back(&week);
  }
  // The current hour is the week's last column, so the week starts 167 hours before that hour did.
  // Twenty minutes into it, the bars end forty minutes short of the right edge.
  const WallTime start = s.last_hour_start - std::chrono::hours(WeekHistory::HoursShown - 1);
  const int height = kTop + static_cast<int>(rows.size()) * kRow + 18;
  std::string drawing, sentence;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& changes = rows[r]->changes;
    const int y = kTop + static_cast<int>(r) * kRow;
    Spans spans;
    std::string bar = "<svg x=\"0\" y=\"" + std::to_string(y + 14) + "\" width=\"100%\" height=\"" + std::to_string(kBar) +
                      "\" viewBox=\"0 0 " + std::to_string(kWeekSeconds) + " " + std::to_string(kBar) +
                      "\" preserveAspectRatio=\"none\"><rect x=\"0\" y=\"0\" width=\"" + std::to_string(kWeekSeconds) +
                      "\" height=\"" + std::to_string(kBar) + "\" class=\"plot\"/>";
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const WallTime from = std::max(changes[i].at, start);
      // A state holds until the next change, the last one until now.
      const WallTime to = std::min(i + 1 < changes.size() ? changes[i + 1].at : s.now, s.now);
      // Counted before empty spans are skipped, so a down that ended at once still counts. One
      // that began before the week adds to the time down but not to the count.
      if (changes[i].state == LinkState::Down && changes[i].at >= start) {
        ++spans.downs;
        spans.last_down = changes[i].at;
      }
      if (to <= from) continue;
      const double seconds = std::chrono::duration<double>(to - from).count();
      if (changes[i].state == LinkState::Up) spans.up += seconds;
      if (changes[i].state == LinkState::Down) spans.down += seconds;
      bar += "<rect x=\"" + SvgNumber(std::chrono::duration<double>(from - start).count(), 0) + "\" y=\"0\" width=\"" +
             SvgNumber(seconds, 0) + "\" height=\"" + std::to_string(kBar) + "\" fill=\"" + Colour(changes[i].state) +
             "\"/>";
    }
    const double known = spans.up + spans.down;
    // A share of the time velmod ran: 90 hours up, 10 down and 68 not running give 90%, not 54%.
    // The decimal is left off when the link was up all of that time or none of it.
    const std::string share =
        known > 0 ? "up " + SvgNumber(100.0 * spans.up / known, spans.up == known || spans.up == 0 ? 0 : 1) + "%" : "not known";
    std::string said = rows[r]->name + " " + share;
    if (spans.downs > 0) {
      said += " (down " + std::to_string(spans.downs) + (spans.downs == 1 ? " time" : " times") + ", the last " +
              time_text(spans.last_down) + ")";
    }
    sentence += (r ? "; " : "") + said;
    // The label stays outside the bar's inner svg, whose stretching to the frame's width would
    // distort the letters.
    drawing += SvgLabel(0, y + 11, rows[r]->name + ": " + share) + bar + "</svg>";
  }
  const std::string what = "Each link's state over the last 7 days";
  std::string svg = SvgFrame("link-week", height, what, what + ": " + (sentence.empty() ? "no link yet" : sentence));
  svg += drawing + DayMarks(s, kTop + 10, height - kTop - 26, height - 3) + "</svg>";
  return Figure("week-links", "The links", svg,
                what + " (of the time velmod ran): " + (sentence.empty() ? "no link yet." : sentence + "."),
                Swatch(Colour(LinkState::Up), "up") + Swatch(Colour(LinkState::Down), "down") +
                    Swatch(Colour(LinkState::NotRunning), "velmod not running"));
}

}  // namespace velmod
