// velmod's status page as text: HTML for people (refreshing itself, what
// needs the operator on top, pictures of the week drawn as inline SVG,
// nothing from another host, no script), JSON for tools, and the
// Prometheus text format. Everything heard on the air is someone else's
// text and is escaped wherever it appears.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "velmod/page/status_board.h"

namespace velmod {

// Formats a moment for people, in local time (the page's with its zone).
using TimeText = std::function<std::string(WallTime)>;
// "2027-01-04 20:15 UTC, 3 min ago": the moment as time_text says it and
// how long before the snapshot it was, as HTML that does not wrap; empty
// for a moment never set.
std::string WhenHtml(const StatusSnapshot& status, WallTime at, const TimeText& time_text);

// windows-1252 text as UTF-8 HTML text: & < > " ' escaped.
std::string HtmlText(std::string_view cp1252);
// windows-1252 text as a JSON string with its quotes; <, > and & escaped
// too, so the JSON is safe inside HTML as well.
std::string JsonString(std::string_view cp1252);
// One metric in the Prometheus text format: its HELP, its TYPE and its value.
std::string MetricText(const char* name, const char* type, const char* help, std::uint64_t value);

std::string StatusHtml(const StatusSnapshot& status, const TimeText& time_text);
std::string StatusJson(const StatusSnapshot& status, const TimeText& time_text);
// The counters and each link's state in the Prometheus text format
// (status_metrics.cpp).
std::string StatusMetrics(const StatusSnapshot& status);
// Whether some radio link (the engine, a TNC) stands: the station hears
// the air (APRS-IS alone does not).
bool SomeRadioUp(const StatusSnapshot& status);
// The station's state in one line: whether it answers, and if not why.
struct StationState {
  bool answering = false;
  std::string text;
};
StationState StateOf(const StatusSnapshot& status);
// The summary on top: the state, then each problem with since when and
// what to do (status_summary.cpp); in JSON (",\"state\":...,\"problems\":[...]")
// and as metrics (velmod_answering, velmod_problems{kind="..."}).
std::string SummaryHtml(const StatusSnapshot& status, const TimeText& time_text);
std::string SummaryJson(const StatusSnapshot& status, const TimeText& time_text);
std::string SummaryMetrics(const StatusSnapshot& status);
// The questions per hour over the week as SVG, one column per hour
// stacked by outcome, with day lines, day names and a scale.
std::string PerHourSvg(const StatusSnapshot& status);
// The pictures of the week, each a figure with its SVG and a sentence
// saying what it shows (week_pictures.cpp, heard_plot.cpp).
std::string WeekHtml(const StatusSnapshot& status, const TimeText& time_text);

}  // namespace velmod
