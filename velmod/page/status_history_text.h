// The page's counters and its last events as lines of the history file
// (rcommand/velmod-history.txt), and back, so that a restart shows them
// as they were: "totals KEY=N ...", the calls near the station's ("near
// ...") and "event TIME KIND REASON LINK" with
// the sender, the text heard, the detail and the answer's form on the air
// (where velmod chose one) after it, each a text after a tab (kept_text).
#pragma once

#include <string>
#include <string_view>

#include "velmod/core/kept_text.h"
#include "velmod/page/status_board.h"

namespace velmod {

std::string TotalsLine(const StatusSnapshot& totals);
// The counts of such a line's words after "totals", into `totals`; empty
// when they were taken, else why the line is dropped.
std::string LoadTotals(KeptFields& fields, StatusSnapshot& totals);

// A call near the station's as "near TIME MESSAGES CALL", the last
// sender after a tab, and back.
std::string NearCallLine(const StatusSnapshot::NearCallView& near);
std::string LoadNearCall(KeptFields& fields, StatusSnapshot::NearCallView& near);

std::string EventLine(const StatusEvent& event);
// The event of such a line's words after "event"; empty when it was
// read, else why the line is dropped.
std::string LoadEvent(KeptFields& fields, StatusEvent& event);

}  // namespace velmod
