// velmod's part in "where is it now?": the answer to "CALL p" and the
// stations heard on the page, from the positions heard (PositionKeeper),
// never saying more of a call the privacy list names than "not heard".
#include "velmod/daemon/velmod_daemon.h"

#include "aprs/locator.h"
#include "velmod/positions/position_answer.h"

namespace velmod_runtime {

std::string VelmodDaemon::PositionAnswerFor(const std::string& station) const {
  const auto call = aprs::CallSign::Parse(station);
  // A station on the privacy list, or one that asked for privacy, was not heard.
  const auto last = call && !privacy_.Names(station) ? positions_.table().Last(*call) : std::nullopt;
  return velmod::PositionAnswer(call ? call->text() : station, last, station_position_, identity_.call_sign.text(),
                                env_.WallNow(), position_max_age_, miles_);
}

void VelmodDaemon::UpdatePositionsOnPage() {
  // The newest ten, but none the privacy list names: the page says no more
  // of them than an answer would. Each row costs one look in the list, and
  // no more rows are looked at than kPageLooksAt, however long the list
  // or the table: a page made four times a second costs what it shows.
  constexpr std::size_t kShown = 10, kPageLooksAt = 500;
  std::vector<velmod::StatusSnapshot::HeardView> newest;
  const auto shown = [this](const velmod::HeardPosition& heard) { return !privacy_.Names(heard.station.text()); };
  for (const auto& heard : positions_.table().Newest(kShown, shown, kPageLooksAt)) {
    const std::string distance = station_position_ ? velmod::DistanceText(*station_position_, heard.position, miles_) : "";
    newest.push_back({heard.station.text(), aprs::LocatorOf(heard.position), distance, heard.heard});
  }
  recorder_.SetPositions(positions_.table().size(), positions_.frames(), positions_.undecodable(), std::move(newest));
}

}  // namespace velmod_runtime
