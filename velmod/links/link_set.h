// velmod's links as a set: each under its id (velmod::LinkId), found by
// the id a question carries, so that its ack and its answer go back on the
// link and the port it came by. The set owns them; everything else holds
// ids, never links.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "velmod/core/link_id.h"
#include "velmod/links/link.h"

namespace velmod_runtime {

class LinkSet {
 public:
  void Add(std::unique_ptr<Link> link) { links_.push_back(std::move(link)); }
  // velmod runs without a radio (VELMOD_ENGINE=off); the page says so.
  void SetRadioOff() { radio_off_ = true; }

  // The link that carries `id` (any of its ports); null when velmod has none.
  Link* Find(const velmod::LinkId& id) const;
  // Why `id` cannot carry acks and answers now; empty when it can. Asked
  // of the link each time, never remembered.
  std::string WhyCannotSend(const velmod::LinkId& id) const;
  // The frame out on its link and port; an error when it cannot go.
  base::Status Send(const velmod::OutgoingFrame& frame) const;

  // The id of each link (port 0), in the order they were added.
  std::vector<velmod::LinkId> Ids() const;
  // The id of every radio port of every link, in that order.
  std::vector<velmod::LinkId> PortIds() const;
  void Start() const;
  void StationChanged() const;
  // Bytes queued for the peers and not yet written to them.
  std::size_t Unsent() const;
  // The page's view of each, in the order they were added.
  std::vector<LinkStatus> Statuses() const;

 private:
  std::vector<std::unique_ptr<Link>> links_;
  bool radio_off_ = false;
};

}  // namespace velmod_runtime
