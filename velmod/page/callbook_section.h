// The callbook's part of the status page: how many stations it holds and
// when it was compiled, and the calls asked for that it does not hold
// (the last day), in HTML, JSON and the Prometheus text format.
#pragma once

#include <string>

#include "velmod/page/status_page.h"

namespace velmod {

std::string CallbookHtml(const StatusSnapshot& status, const TimeText& time_text);
// ",\"callbook\":{...},\"misses\":[...]" to go inside the status object.
std::string CallbookJson(const StatusSnapshot& status, const TimeText& time_text);
std::string CallbookMetrics(const StatusSnapshot& status);

}  // namespace velmod
