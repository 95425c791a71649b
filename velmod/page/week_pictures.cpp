/*
 * Turns a StatusSnapshot into the page's section on the week, as SVG text put together by
 * appending strings. The drawings here share one time axis of 168 hourly columns, the current hour
 * last, which WeekStart anchors and WeekPercent and DayMarks turn into percent. For the questions,
 * Segments fixes the parts and their order, Stack counts them for one hour, and both PerHourSvg
 * and QuestionsFigure go through Stack, so that the bars and the sentence agree. Bars are drawn in
 * a stretched inner svg, while text and lines go into the outer frame, where they keep their
 * shape.
 */
#include "velmod/page/week_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "velmod/page/svg_parts.h"

namespace velmod {
namespace {

constexpr int kHours = WeekHistory::HoursShown;
constexpr int kTop = 16, kPlot = 120;  // the drawing's place in the frame, in pixels

// The questions' stack, bottom up: what each part holds and its colour.
struct Segment {
  const char* colour;
  const char* meaning;
  std::vector<int> outcomes;  // summed; none: taken, with no outcome (yet, or from before outcomes were kept)
};
// The order is more than the drawing's: Stack takes the first three as what became of the
// questions taken, and the part without outcomes must come after them, as it is what they leave
// over. A new part belongs after the third and before the last. An outcome listed in two parts
// would be counted twice.
std::vector<Segment> Segments() {
  const auto nt = [](NotTakenReason r) { return NotTakenOutcome(r); };
  return {{"#2a8a4a", "answered", {static_cast<int>(Outcome::Answered)}},
          {"#e0b040", "not in the list", {static_cast<int>(Outcome::NotInList)}},
          {"#8e2c2c", "failed or given up", {static_cast<int>(Outcome::Failed)}},
          {"#e67e22", "not taken: too many (sender limit, queue full, the link's share)",
           {nt(NotTakenReason::SenderLimit), nt(NotTakenReason::QueueFull), nt(NotTakenReason::ChannelShare)}},
          {"#d35490", "not taken: could not answer (settings, callbook, link, request file)",
           {nt(NotTakenReason::CannotAnswer), nt(NotTakenReason::LinkCannotSend), nt(NotTakenReason::AnswerNotWritable)}},
          {"#3b78c4", "how to ask", {static_cast<int>(Outcome::HowToAsk)}},
          {"#8e5cc4", "position answers", {static_cast<int>(Outcome::Position)}},
          {"#4aa39a", "privacy requests", {static_cast<int>(Outcome::Privacy)}},
          {"#a0a0a0", "taken, no outcome kept", {}}};
}

// The hour's count of each segment.
std::vector<std::uint64_t> Stack(const StatusSnapshot& s, const std::vector<Segment>& segments, std::size_t hour) {
  // An hour the snapshot does not reach counts as zeros, so callers can ask for all 168.
  const HourCounts counts = hour < s.week_hours.size() ? s.week_hours[hour] : HourCounts{};
  std::vector<std::uint64_t> stack;
  std::uint64_t settled = 0;
  for (const auto& segment : segments) {
    std::uint64_t n = 0;
    for (const int outcome : segment.outcomes) n += counts.outcomes[static_cast<std::size_t>(outcome)];
    if (segment.outcomes.empty()) {
      const std::uint64_t taken = hour < s.per_hour.size() ? s.per_hour[hour] : 0;
      // Of 10 taken, with 6 answered, 1 not in the list and 1 failed, 2 are left without an
      // outcome. When the outcomes outnumber those taken this is 0, where the unsigned subtraction
      // would wrap to a huge count.
      n = taken > settled ? taken - settled : 0;
    }
    // The size before the push is this part's index, so only parts 0 to 2 are summed. Questions
    // not taken, and those velmod answered itself, stay out of it.
    if (stack.size() < 3) settled += n;  // answered, not in the list, failed: what became of those taken
    stack.push_back(n);
  }
  return stack;
}

WallTime WeekStart(const StatusSnapshot& s) { return s.last_hour_start - std::chrono::hours(kHours - 1); }

// The scale's lines and their numbers, 0 to top.
std::string Scale(double top, const std::string& unit) {
  std::string svg;
  for (int step = 1; step <= 2; ++step) {
    const double value = top * step / 2;
    // A top of 5 would put the middle line at 2.5, so it gets only its top line; a top of 10 gets
    // 5 and 10.
    if (value != std::floor(value)) continue;  // no half a question
    // SVG's y grows downwards: the middle line is at 16 + 120 - 60 = 76 and the top one at 16,
    // where kTop leaves room for the number above it.
    const int y = kTop + kPlot - static_cast<int>(kPlot * step / 2);
    svg += "<line x1=\"0\" x2=\"100%\" y1=\"" + std::to_string(y) + "\" y2=\"" + std::to_string(y) +
           "\" class=\"grid\"/>" + SvgLabel(0.3, y - 3, SvgNumber(value) + (step == 2 ? " " + unit : ""));
  }
  return svg;
}

// The inner drawing, stretched to the frame's width: one unit an hour.
std::string Stretched(int width_units) {
  // Opens the svg and leaves it open: the caller adds its bars and then the closing tag. Across, a
  // unit is an hour whatever the frame's width; down, it stays a pixel.
  return "<svg x=\"0\" y=\"" + std::to_string(kTop) + "\" width=\"100%\" height=\"" + std::to_string(kPlot) +
         "\" viewBox=\"0 0 " + std::to_string(width_units) + " " + std::to_string(kPlot) +
         "\" preserveAspectRatio=\"none\">";
}

}  // namespace

double WeekPercent(const StatusSnapshot& s, WallTime at) {
  const double seconds = std::chrono::duration<double>(at - WeekStart(s)).count();
  // The middle of the week, 84 hours in, is 50. Times outside the week are held at its edges, so a
  // caller that wants them left out must check first, as DayMarks does.
  return std::clamp(seconds / (kHours * 3600.0) * 100, 0.0, 100.0);
}

std::string DayMarks(const StatusSnapshot& s, int top, int height, int names_y) {
  std::string svg;
  for (const auto& [midnight, name] : s.days) {
    // Without this, a midnight outside the week would be clamped by WeekPercent and drawn as a
    // false day line at the edge.
    if (midnight < WeekStart(s) || midnight > s.last_hour_start) continue;
    const std::string x = SvgNumber(WeekPercent(s, midnight)) + "%";
    svg += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + std::to_string(top) + "\" y2=\"" +
           std::to_string(top + height + 4) + "\" class=\"day\"/>" + SvgLabel(WeekPercent(s, midnight) + 0.4, names_y, name);
  }
  return svg;
}

// Goes over the hours twice, as a bar's height depends on the highest column of the whole week:
// the first pass keeps the stacks and finds it, the second draws.
std::string PerHourSvg(const StatusSnapshot& s) {
  const auto segments = Segments();
  std::vector<std::vector<std::uint64_t>> stacks;
  std::uint64_t highest = 0, total = 0;
  for (std::size_t h = 0; h < static_cast<std::size_t>(kHours); ++h) {
    stacks.push_back(Stack(s, segments, h));
    std::uint64_t column = 0;
    for (const auto n : stacks.back()) column += n;
    highest = std::max(highest, column);
    total += column;
  }
  const double top = RoundTop(static_cast<double>(highest));
  std::string svg = SvgFrame("per-hour", kTop + kPlot + 20, "Questions per hour, the last 7 days",
                             std::to_string(total) + (total == 1 ? " question" : " questions") +
                                 " in the last 7 days, stacked by what became of them");
  svg += "<rect x=\"0\" y=\"" + std::to_string(kTop) + "\" width=\"100%\" height=\"" + std::to_string(kPlot) +
         "\" class=\"plot\"/>" + Stretched(kHours);
  for (std::size_t h = 0; h < stacks.size(); ++h) {
    std::uint64_t column = 0;
    for (const auto n : stacks[h]) column += n;
    // An hour without questions gets no group. In a week with none at all, nothing is therefore
    // divided by top.
    if (column == 0) continue;
    svg += "<g class=\"bar\" data-count=\"" + std::to_string(column) + "\">";
    double below = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (stacks[h][i] == 0) continue;
      // With a top of 20, 10 answered and 5 failed are 60 and 30 pixels high, at y 60 and 30. The
      // limit keeps rounding in the sums from pushing the last part out of the plot.
      const double height = std::min(kPlot * static_cast<double>(stacks[h][i]) / top, kPlot - below);
      svg += "<rect class=\"seg\" x=\"" + std::to_string(h) + "\" y=\"" + SvgNumber(kPlot - below - height) +
             "\" width=\"0.86\" height=\"" + SvgNumber(height) + "\" fill=\"" + segments[i].colour + "\"><title>" +
             std::to_string(stacks[h][i]) + " " + segments[i].meaning + "</title></rect>";
      below += height;
    }
    svg += "</g>";
  }
  svg += "</svg>" + Scale(top, "an hour") + DayMarks(s, kTop, kPlot, kTop + kPlot + 15);
  return svg + "</svg>";
}

std::string QuestionsFigure(const StatusSnapshot& s, const TimeText& time_text) {
  const auto segments = Segments();
  std::vector<std::uint64_t> sums(segments.size(), 0);
  std::uint64_t total = 0, busiest = 0;
  std::size_t busiest_hour = 0;
  for (std::size_t h = 0; h < static_cast<std::size_t>(kHours); ++h) {
    const auto stack = Stack(s, segments, h);
    std::uint64_t column = 0;
    for (std::size_t i = 0; i < stack.size(); ++i) sums[i] += stack[i], column += stack[i];
    total += column;
    // Strictly more, so of equally busy hours the earliest is named.
    if (column > busiest) busiest = column, busiest_hour = h;
  }
  std::string sentence = "Questions per hour over the last 7 days, stacked by what became of them: ";
  std::string legend;
  if (total == 0) {
    sentence += "none yet.";
  } else {
    sentence += std::to_string(total) + " in all";
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (sums[i] > 0) sentence += "; " + std::to_string(sums[i]) + " " + segments[i].meaning;
    }
    std::string reasons;
    // From 1, as 0 is no reason and would give the index of the outcome before NotTaken. This
    // splits by single reason what the stack shows in two groups.
    for (int r = 1; r < NotTakenReasons; ++r) {
      std::uint64_t n = 0;
      for (const auto& hour : s.week_hours) n += hour.outcomes[static_cast<std::size_t>(NotTakenOutcome(static_cast<NotTakenReason>(r)))];
      if (n > 0) reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " + NotTakenReasonName(static_cast<NotTakenReason>(r));
    }
    if (!reasons.empty()) sentence += " (not taken, by why: " + reasons + ")";
    const WallTime hour_start = WeekStart(s) + std::chrono::hours(busiest_hour);
    sentence += ". The busiest hour: " + std::to_string(busiest) + " from " + time_text(hour_start) + ".";
  }
  // Every part is in the legend, also those with no questions this week, while the sentence names
  // only those that have some.
  for (std::size_t i = 0; i < segments.size(); ++i) legend += Swatch(segments[i].colour, segments[i].meaning);
  return Figure("week-questions", "Questions per hour", PerHourSvg(s), sentence, legend);
}

std::string RadioFigure(const StatusSnapshot& s, const TimeText& time_text) {
  std::uint32_t busiest = 0;
  std::uint64_t sent = 0, acks = 0;
  std::size_t busiest_hour = 0;
  for (std::size_t h = 0; h < s.week_hours.size(); ++h) {
    sent += s.week_hours[h].sent;
    acks += s.week_hours[h].acks;
    // A maximum, not a sum: the figure is about the fullest single minute on one port. Acks are
    // not in it, and are only totalled for the sentence.
    if (s.week_hours[h].busiest_minute > busiest) busiest = s.week_hours[h].busiest_minute, busiest_hour = h;
  }
  // At least a quarter above the budget, so that its line and label stay inside the plot in a
  // quiet week: a budget of 20 asks for a top of 25 or more.
  const double top = RoundTop(std::max<double>(busiest, s.radio_budget * 1.25));
  const std::string budget = "the budget of " + std::to_string(s.radio_budget) + " a minute";
  std::string svg = SvgFrame("radio-frames", kTop + kPlot + 20, "The radio's frames per minute beside the budget",
                             "The busiest minute of each hour on one radio port, and " + budget);
  svg += "<rect x=\"0\" y=\"" + std::to_string(kTop) + "\" width=\"100%\" height=\"" + std::to_string(kPlot) +
         "\" class=\"plot\"/>" + Stretched(kHours);
  for (std::size_t h = 0; h < s.week_hours.size() && h < static_cast<std::size_t>(kHours); ++h) {
    const auto n = s.week_hours[h].busiest_minute;
    if (n == 0) continue;
    const double height = std::min<double>(kPlot, kPlot * n / top);
    svg += "<rect class=\"seg\" x=\"" + std::to_string(h) + "\" y=\"" + SvgNumber(kPlot - height) +
           "\" width=\"0.86\" height=\"" + SvgNumber(height) + "\" fill=\"#3b78c4\"><title>" + std::to_string(n) +
           " in the busiest minute</title></rect>";
  }
  // Uses the same scale as the bars, but in the outer frame, hence the added kTop: a budget of 20
  // under a top of 40 lies at 16 + 120 - 60 = 76.
  const int budget_y = kTop + kPlot - static_cast<int>(kPlot * s.radio_budget / top);
  svg += "</svg>" + Scale(top, "a minute") + "<line x1=\"0\" x2=\"100%\" y1=\"" + std::to_string(budget_y) + "\" y2=\"" +
         std::to_string(budget_y) + "\" class=\"budget\"/>" + SvgLabel(99.5, budget_y - 3, "budget " + std::to_string(s.radio_budget), "end") +
         DayMarks(s, kTop, kPlot, kTop + kPlot + 15) + "</svg>";
  std::string sentence = "The radio's frames per minute over the last 7 days: the busiest minute of each hour on one "
                         "radio port, beside " + budget + " (VELMOD_RADIO_FRAMES_PER_MINUTE; acks go beside it). ";
  // Acks count here too, so a week in which only acks went out is not reported as silent.
  if (sent + acks == 0) {
    sentence += "Nothing was sent on the radio this week.";
  } else {
    sentence += std::to_string(sent) + (sent == 1 ? " frame" : " frames") + " went out under the budget and " +
                std::to_string(acks) + (acks == 1 ? " ack" : " acks") + " beside it; the busiest minute carried " + std::to_string(busiest) + " (the hour from " +
                time_text(WeekStart(s) + std::chrono::hours(busiest_hour)) + ").";
  }
  return Figure("week-radio", "The radio's frames per minute", svg, sentence,
                Swatch("#3b78c4", "frames in the busiest minute") + Swatch("#c0392b", "the budget"));
}

// The figures' order here is their order on the page. Each reads only the snapshot, so none
// depends on another having run before it.
std::string WeekHtml(const StatusSnapshot& s, const TimeText& time_text) {
  return "<section id=\"week\"><h2>The week</h2>\n" + QuestionsFigure(s, time_text) + LinksFigure(s, time_text) +
         RadioFigure(s, time_text) + HeardFigure(s, time_text) + "</section>\n";
}

}  // namespace velmod
