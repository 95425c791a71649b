// The positions heard on the status page: how many stations velmod keeps,
// the newest ten with locator, distance and age, in HTML, JSON and the
// Prometheus text format.
#pragma once

#include <string>

#include "velmod/page/status_page.h"

namespace velmod {

std::string PositionsHtml(const StatusSnapshot& status, const TimeText& time_text);
// ",\"positions\":{...}" to go inside the status object.
std::string PositionsJson(const StatusSnapshot& status, const TimeText& time_text);
std::string PositionsMetrics(const StatusSnapshot& status);

}  // namespace velmod
