// What the daemon tells the status page besides the events: the links and
// the work as they stand, what needs the operator among the links and in
// the radio's queue, and where the stations heard on the radio are; the
// page made for a reader.
#include <algorithm>

#include "aprs/locator.h"
#include "aprs/position.h"
#include "velmod/daemon/velmod_daemon.h"
#include "velmod/page/status_routes.h"

namespace velmod_runtime {

std::optional<env::HttpPage> VelmodDaemon::PageFor(const std::string& path) {
  if (const auto kept = made_pages_.find(path); kept != made_pages_.end() && env_.Now() - kept->second.made < PageReuse) {
    return kept->second.page;
  }
  auto page = RenderStatusPath(path, Snapshot());
  if (page) made_pages_[path] = {env_.Now(), *page};  // only the page's own few paths are kept
  return page;
}

void VelmodDaemon::UpdatePage() {
  page_updated_ = env_.Now();
  const auto links = links_.Statuses();
  recorder_.Update(identity_, links, scheduler_.AnsweringText(), scheduler_.waiting(), listener_.paused_because(),
                   env_.turn_stats());
  recorder_.SetProblems("links", velmod::LinkProblems(links));
  recorder_.SetAwaitingAck(answers_.delivery().awaited(), outbox_.waiting(), outbox_.dropped());
  recorder_.SetProblems("radio queue", dropped_.Seen(outbox_.dropped(), env_.WallNow()));
  UpdatePositionsOnPage();
}

void VelmodDaemon::HeardOnPage(const aprs::Packet& packet, const velmod::LinkId& link) {
  // Where the radio hears from: a station's own packet heard on a radio
  // port. A third party's (from the internet, through an IGate) came from
  // elsewhere; velmod's own, digipeated back, is the station itself.
  if (!station_position_ || link.network() != velmod::Network::Radio || packet.info.starts_with('}')) return;
  const auto station = aprs::CallSign::Parse(packet.source);
  if (!station || *station == identity_.call_sign || privacy_.Names(station->text())) return;
  const auto position = aprs::PositionOf(packet);
  if (!position) return;
  // A digipeater that repeated it is marked used ("*").
  const bool direct = std::none_of(packet.digipeaters.begin(), packet.digipeaters.end(),
                                   [](const std::string& digipeater) { return digipeater.ends_with('*'); });
  recorder_.Heard({station->text(), aprs::DistanceKm(*station_position_, *position),
                   aprs::BearingDegrees(*station_position_, *position), direct, env_.WallNow()});
}

}  // namespace velmod_runtime
