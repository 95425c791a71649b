/*
 * Holds one record for each answer part, keyed by asker and message number. Queued marks a copy as
 * waiting, which keeps TakeDue and NextDue off the part until Sent or NotSent clears the mark. An
 * ack or a refusal only flags the record; TakeDue erases it once its gap has run out. Text and
 * LoadPart carry the unconfirmed records across a restart.
 */
#include "velmod/answers/answer_delivery.h"

#include <algorithm>

#include "velmod/core/kept_text.h"

namespace velmod {

std::string AnswerDelivery::KeyOf(std::string_view to, std::string_view number) {
  return std::string(to) + " " + std::string(number);
}

TimePoint AnswerDelivery::DueAt(const Part& part) const {
  // A part no copy of which went out yet is due at once.
  if (!part.sent_once) return part.last_sent;
  // With resends at 0, 1, 2 and 3 the gap is 31, 62, 124 and 248 s; at the limit TakeDue gives the
  // part up instead of sending it.
  return part.last_sent + FirstResendGap * (1 << part.resends);
}

std::chrono::seconds AnswerDelivery::ScheduleLeft(int resends) const {
  // The gaps still to come: before each resend left, and the last one
  // after the last resend.
  std::chrono::seconds left{0};
  for (int r = resends; r <= max_resends_; ++r) left += FirstResendGap * (1 << r);
  return left;
}

bool AnswerDelivery::Queued(const AnswerCopy& copy, TimePoint now, WallTime wall_now) {
  if (copy.number.empty()) return true;  // an unnumbered message cannot be acknowledged
  auto [at, added] = parts_.try_emplace(KeyOf(copy.to.text(), copy.number), Part{copy, now, wall_now});
  if (at->second.confirmed) return false;
  at->second.waiting = true;
  // A part already known keeps its resend count and times; only the packet and link to resend are
  // replaced.
  if (!added) at->second.copy = copy;
  return true;
}

// The time given may lie ahead: AnswerOut::Sent reports a first copy, then calls again with the
// moment its held second copy is due, so that the resend gap counts from the second.
void AnswerDelivery::Sent(const AnswerCopy& copy, TimePoint now, WallTime wall_now) {
  if (copy.number.empty()) return;  // an unnumbered message cannot be acknowledged
  auto [at, added] = parts_.try_emplace(KeyOf(copy.to.text(), copy.number), Part{copy, now, wall_now});
  Part& part = at->second;
  part.waiting = false;
  part.sent_once = true;
  if (!added && !part.confirmed) {
    part.copy = copy;
    part.last_sent = now;
    part.last_sent_wall = wall_now;
  }
  // Confirmed records take up places too and may be the ones dropped, uncounted. The record just
  // updated may itself go, so `part` must not be used after this loop.
  while (parts_.size() > MaxAwaitedParts) {
    const auto oldest = std::min_element(parts_.begin(), parts_.end(), [](const auto& a, const auto& b) {
      return a.second.last_sent < b.second.last_sent;
    });
    if (!oldest->second.confirmed) ++not_confirmed_;
    parts_.erase(oldest);
  }
}

void AnswerDelivery::NotSent(const AnswerCopy& copy, TimePoint now) {
  const auto at = parts_.find(KeyOf(copy.to.text(), copy.number));
  if (at == parts_.end() || !at->second.waiting) return;
  Part& part = at->second;
  part.waiting = false;
  // TakeDue counted this resend when it handed the copy out; it is taken back before the gap below
  // is worked out.
  if (part.sent_once && part.resends > 0) --part.resends;
  part.last_sent = now + LinkWaitTime;
  // DueAt will add the gap again, so it comes off here: at 0 resends last_sent becomes now + 5 -
  // 31 s, and the part is due at now + 5 s.
  if (part.sent_once) part.last_sent -= FirstResendGap * (1 << part.resends);
}

std::optional<AnswerCopy> AnswerDelivery::Acknowledged(const aprs::CallSign& sender, const std::string& number) {
  const auto at = parts_.find(KeyOf(sender.text(), number));
  if (at == parts_.end() || at->second.confirmed) return std::nullopt;
  at->second.confirmed = true;
  ++delivered_;
  return at->second.copy;
}

std::optional<AnswerCopy> AnswerDelivery::Rejected(const aprs::CallSign& sender, const std::string& number) {
  const auto at = parts_.find(KeyOf(sender.text(), number));
  if (at == parts_.end() || at->second.confirmed) return std::nullopt;
  AnswerCopy copy = at->second.copy;
  // Kept as settled a while, so that a copy still on its way is not awaited again.
  at->second.confirmed = true;
  ++refused_;
  return copy;
}

std::optional<TimePoint> AnswerDelivery::NextDue() const {
  std::optional<TimePoint> next;
  for (const auto& [key, part] : parts_) {
    if (part.waiting) continue;
    // Confirmed parts count too: the wake-up at their due time lets TakeDue erase them.
    if (!next || DueAt(part) < *next) next = DueAt(part);
  }
  return next;
}

std::size_t AnswerDelivery::awaited() const {
  return static_cast<std::size_t>(
      std::count_if(parts_.begin(), parts_.end(), [](const auto& entry) { return !entry.second.confirmed; }));
}

bool AnswerDelivery::Unsent(const std::string& to, const std::string& number) const {
  const auto at = parts_.find(KeyOf(to, number));
  return at != parts_.end() && !at->second.confirmed && !at->second.sent_once;
}

bool AnswerDelivery::SentFrom(const std::string& source) const {
  return std::any_of(parts_.begin(), parts_.end(), [&](const auto& entry) {
    return !entry.second.confirmed && entry.second.copy.packet.source == source;
  });
}

std::string AnswerDelivery::Text() const {
  std::string text = "# velmod: answer parts sent and not acknowledged yet; velmod writes this file\n";
  for (const auto& [key, part] : parts_) {
    const AnswerCopy& c = part.copy;
    // A line break in the message would split its one-line record, so such a part is not kept over
    // a restart.
    if (part.confirmed || c.packet.info.find_first_of("\r\n") != std::string::npos) continue;
    KeptRecord(text, part.sent_once ? "part" : "unsent")
        .Utc(part.last_sent_wall)
        .Number(part.resends)
        .Link(c.link)
        .Word(c.packet.source)
        .Word(aprs::AddressText(c.packet.Route()))
        .Call(c.to)
        .Word(c.number)
        .Rest(c.packet.info);
  }
  return text;
}

// Reads the fields in the order Text writes them. Each error returns before parts_ is touched, so
// a damaged line changes nothing.
base::Status AnswerDelivery::LoadPart(KeptFields& fields, bool sent_once, TimePoint now, WallTime wall_now,
                                      std::vector<AnswerCopy>& stale) {
  const auto at = fields.Utc("time sent");
  if (!at) return at.error();
  const auto resends = fields.Number("resends", 0, 1000);
  if (!resends) return resends.error();
  const auto link = fields.Link("link");
  if (!link) return link.error();
  aprs::Packet packet;
  packet.source = fields.RawWord();
  const std::string path(fields.RawWord());
  const auto route = aprs::ParseAddressText(path);
  if (packet.source.empty() || !route) return base::Error("no station's call and path");
  const auto asker = fields.Call("asker");
  if (!asker) return asker.error();
  std::string number(fields.RawWord());
  const auto info = fields.Rest();
  if (number.empty() || !info) return base::Error("no message number and message");
  packet.info = *info;
  packet.destination = route->destination;
  packet.digipeaters = route->digipeaters;
  AnswerCopy c{*link, std::move(packet), *asker, std::move(number)};
  // The limit may be lower than when the line was written: 3 resends under a limit of 1 become 1,
  // which leaves 62 s, where an uncapped 3 would leave none.
  const int sent = std::min(static_cast<int>(*resends), max_resends_);
  // The gap counts on from the last copy by the wall clock, never from
  // the future. A part whose whole schedule ended while velmod was down
  // is given up: its asker stopped listening for it long ago.
  const auto ago = std::max(std::chrono::duration_cast<std::chrono::steady_clock::duration>(wall_now - *at),
                            std::chrono::steady_clock::duration::zero());
  if (sent_once && ago >= ScheduleLeft(sent)) {
    ++not_confirmed_;
    stale.push_back(std::move(c));
    parts_.erase(KeyOf(stale.back().to.text(), stale.back().number));
    return base::Ok();
  }
  // Steady-clock times do not carry over a restart, so last_sent is rebuilt from the age: sent 20
  // s ago with no resends, the part is due in 11 s.
  Part part{c, now - ago, *at, sent};
  part.sent_once = sent_once;
  parts_.insert_or_assign(KeyOf(c.to.text(), c.number), std::move(part));
  return base::Ok();
}

}  // namespace velmod
