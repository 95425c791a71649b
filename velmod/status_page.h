// velmod's status page as text: HTML for people (refreshing itself, a chart
// drawn as inline SVG, nothing from another host), JSON for tools, and the
// Prometheus text format. Everything heard on the air is someone else's text
// and is escaped wherever it appears.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "velmod/status_board.h"

namespace velmod {

// Formats a moment for people, in local time.
using TimeText = std::function<std::string(WallTime)>;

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
// The questions per hour as an SVG bar chart, one bar per hour.
std::string PerHourSvg(const StatusSnapshot& status);

}  // namespace velmod
