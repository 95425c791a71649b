// The status page's summary: the station's state in one line, then every
// problem that needs the operator, in HTML, JSON and the metrics.
#include <algorithm>

#include "velmod/page/status_page.h"
#include "velmod/core/time_text.h"

namespace velmod {
namespace {

// Joins names as a sentence lists them: one gives "a", two give "a and b", three give "a, b and
// c". No names give an empty text.
std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

}  // namespace

// A time left at the epoch counts as not set and gives an empty text, not an age of decades.
// Otherwise the age is measured from the snapshot's own now, not from the clock, so it fits the
// rest of the snapshot.
std::string WhenHtml(const StatusSnapshot& s, WallTime at, const TimeText& time_text) {
  if (at == WallTime{}) return "";
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(s.now - at);
  return "<span class=\"t\">" + HtmlText(time_text(at) + ", " + AgoText(age)) + "</span>";
}

// The tests go from what stops every question to what is only partly down: a reason for taking
// none wins even while links are up, then having no link up, and only then comes the answering
// text. A link that is not up because it is turned off goes into neither list, so it is never
// called down.
StationState StateOf(const StatusSnapshot& s) {
  if (!s.not_taking.empty()) return {false, "Not answering: no question is taken: " + s.not_taking};
  std::vector<std::string> up, down;
  for (const auto& link : s.links) {
    if (link.up) {
      up.push_back(link.name);
    } else if (!link.TurnedOff()) {
      down.push_back(link.name);
    }
  }
  // An empty down list here means there are no links or each one is turned off, and both read as
  // none set up.
  if (up.empty()) {
    return {false, s.links.empty() || down.empty() ? "Not answering: no link is set up"
                                                   : "Not answering: no link is up (" + Names(down) + " down), so "
                                                     "no question is heard"};
  }
  // With A and B up, C down and two questions queued this builds "Answering questions on A and B;
  // not on C (down), 2 waiting". SummaryHtml adds the full stop, so none belongs here.
  std::string text = "Answering questions on " + Names(up);
  if (!down.empty()) text += "; not on " + Names(down) + " (down)";
  if (!s.answering.empty()) text += "; answering " + s.answering + " now";
  if (s.queued > 0) text += ", " + std::to_string(s.queued) + " waiting";
  return {true, text};
}

std::string SummaryHtml(const StatusSnapshot& s, const TimeText& time_text) {
  const StationState state = StateOf(s);
  std::string html = "<section id=\"summary\" class=\"summary " + std::string(s.problems.empty() ? "well" : "needs") +
                     "\"><p id=\"state\" class=\"" + (state.answering ? "up" : "down") + "\">" +
                     HtmlText(state.text) + ".</p>\n";
  if (s.problems.empty()) return html + "</section>\n";
  html += "<p class=\"needs-you\">" + std::to_string(s.problems.size()) +
          (s.problems.size() == 1 ? " thing needs" : " things need") + " you:</p>\n<ol id=\"problems\">\n";
  for (const auto& problem : s.problems) {
    html += "<li class=\"problem\" data-kind=\"" + HtmlText(problem.kind) + "\"><span class=\"what\">" +
            HtmlText(problem.what) + "</span> <span class=\"since\">since " + WhenHtml(s, problem.since, time_text) +
            "</span><br><span class=\"todo\">What to do: " + HtmlText(problem.todo) + "</span></li>\n";
  }
  return html + "</ol></section>\n";
}

std::string SummaryJson(const StatusSnapshot& s, const TimeText& time_text) {
  const StationState state = StateOf(s);
  std::string json = std::string(",\"answering_questions\":") + (state.answering ? "true" : "false") +
                     ",\"state\":" + JsonString(state.text) + ",\"problems\":[";
  for (std::size_t i = 0; i < s.problems.size(); ++i) {
    const auto& problem = s.problems[i];
    // Negative when the wall clock was set back after the problem began; the output below holds it
    // at 0.
    const auto lasted = std::chrono::duration_cast<std::chrono::seconds>(s.now - problem.since).count();
    json += std::string(i ? "," : "") + "{\"kind\":" + JsonString(problem.kind) + ",\"about\":" +
            JsonString(problem.about) + ",\"what\":" + JsonString(problem.what) + ",\"todo\":" +
            JsonString(problem.todo) + ",\"since\":" + JsonString(time_text(problem.since)) +
            ",\"seconds\":" + std::to_string(std::max<long long>(0, lasted)) + "}";
  }
  return json + "]";
}

std::string SummaryMetrics(const StatusSnapshot& s) {
  std::string m = MetricText("velmod_answering", "gauge",
                             "Whether the station answers questions (the page's state line).", StateOf(s).answering);
  m += "# HELP velmod_problems Problems that need the operator now, by kind (the page's summary).\n"
       "# TYPE velmod_problems gauge\n";
  std::vector<std::string> kinds = ProblemKinds();
  // A kind that ProblemKinds does not name joins this copy once, at its first problem, so that it
  // is counted too. Its line is gone again when no such problem is left, while the named kinds
  // stay at 0.
  for (const auto& problem : s.problems) {
    if (std::find(kinds.begin(), kinds.end(), problem.kind) == kinds.end()) kinds.push_back(problem.kind);
  }
  for (const auto& kind : kinds) {
    const auto count = std::count_if(s.problems.begin(), s.problems.end(), [&](const Problem& p) { return p.kind == kind; });
    m += "velmod_problems{kind=\"" + kind + "\"} " + std::to_string(count) + "\n";
  }
  return m;
}

}  // namespace velmod
