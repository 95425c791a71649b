// The status page's pictures of the week, each a <figure> with its SVG
// and the sentence that says what it shows: the questions per hour by
// outcome, each link's ups and downs, the radio's frames per minute beside
// the budget (week_pictures.cpp), the stations heard around the station
// (heard_plot.cpp).
#pragma once

#include <string>

#include "velmod/page/status_page.h"

namespace velmod {

std::string QuestionsFigure(const StatusSnapshot& status, const TimeText& time_text);
std::string LinksFigure(const StatusSnapshot& status, const TimeText& time_text);
std::string RadioFigure(const StatusSnapshot& status, const TimeText& time_text);
std::string HeardFigure(const StatusSnapshot& status, const TimeText& time_text);

// The day lines and names under a week's drawing (x in percent of the
// week that ends with the current hour), for a drawing `top` pixels from
// the frame's top and `height` high; names at `names_y`.
std::string DayMarks(const StatusSnapshot& status, int top, int height, int names_y);
// Where `at` is along the week, in percent (0: its first hour's start).
double WeekPercent(const StatusSnapshot& status, WallTime at);

}  // namespace velmod
