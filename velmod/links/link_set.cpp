/*
 * Finds links by a walk over one short list, which Send and WhyCannotSend share through Find; the
 * other methods visit the links in the order they were added. The methods are const because the
 * list stays as it is, though the links they call do change.
 */
#include "velmod/links/link_set.h"

namespace velmod_runtime {

Link* LinkSet::Find(const velmod::LinkId& id) const {
  for (const auto& link : links_) {
    // Compares the connection and not the port, so an id for any port of an engine finds its one
    // link.
    if (link->id().SameConnection(id)) return link.get();
  }
  return nullptr;
}

std::string LinkSet::WhyCannotSend(const velmod::LinkId& id) const {
  if (const Link* link = Find(id)) return link->CanSend() ? "" : link->WhyNotSending();
  // With no such link, the reason is the setting that would make it: unit 1 gives VELMOD_KISS,
  // unit 3 gives VELMOD_KISS3.
  switch (id.kind) {
    case velmod::LinkKind::AprsIs: return "no APRS-IS link (VELMOD_APRSIS is not set)";
    case velmod::LinkKind::Engine: return "no packet engine (VELMOD_ENGINE=off, or a TNC is set without VELMOD_ENGINE=on)";
    case velmod::LinkKind::Tnc:
      return "no " + velmod::LinkName(id.OnPort(0)) + " (VELMOD_KISS" + (id.unit == 1 ? "" : std::to_string(id.unit)) +
             " is not set)";
    case velmod::LinkKind::None: break;
  }
  return "no link named";
}

base::Status LinkSet::Send(const velmod::OutgoingFrame& frame) const {
  Link* link = Find(frame.link);
  if (!link) return base::Error::Unavailable(WhyCannotSend(frame.link));
  return link->Send(frame);
}

std::vector<velmod::LinkId> LinkSet::Ids() const {
  std::vector<velmod::LinkId> ids;
  for (const auto& link : links_) ids.push_back(link->id());
  return ids;
}

std::vector<velmod::LinkId> LinkSet::PortIds() const {
  std::vector<velmod::LinkId> ids;
  for (const auto& link : links_) {
    for (const int port : link->Ports()) ids.push_back(link->id().OnPort(port));
  }
  return ids;
}

void LinkSet::Start() const {
  for (const auto& link : links_) link->Start();
}

void LinkSet::StationChanged() const {
  for (const auto& link : links_) link->StationChanged();
}

std::size_t LinkSet::Unsent() const {
  std::size_t unsent = 0;
  for (const auto& link : links_) unsent += link->Unsent();
  return unsent;
}

std::vector<LinkStatus> LinkSet::Statuses() const {
  std::vector<LinkStatus> statuses;
  // This row has no Link behind it, so Ids and PortIds do not list it.
  if (radio_off_) {
    LinkStatus off;
    off.name = "engine";
    off.problem = "off (VELMOD_ENGINE=off)";
    off.radio = true;
    statuses.push_back(off);
  }
  for (const auto& link : links_) statuses.push_back(link->status());
  return statuses;
}

}  // namespace velmod_runtime
