/*
 * Keeps the sent answer parts until the asker acknowledges them, and carries the open ones over a
 * restart as text. Parts are keyed by asker and message number, which is how an ack finds its
 * part. Waiting is measured on the steady clock, while the wall time is kept beside it only for
 * the file, because steady time means nothing to the next process. Load turns the wall time back
 * into a steady one.
 */
#include "velmod/answer_delivery.h"

#include <algorithm>
#include <sstream>

#include "velmod/kept_questions.h"

namespace velmod {

std::string AnswerDelivery::KeyOf(std::string_view to, std::string_view number) {
  return std::string(to) + " " + std::string(number);
}

TimePoint AnswerDelivery::DueAt(const Part& part) const {
  // The gap doubles with each resend: one FirstResendGap after the first copy, two after one
  // resend, eight after three.
  return part.last_sent + FirstResendGap * (1 << part.resends);
}

void AnswerDelivery::Sent(const AnswerCopy& copy, TimePoint now, WallTime wall_now) {
  if (copy.number.empty()) return;  // an unnumbered message cannot be acknowledged
  auto [at, added] = parts_.try_emplace(KeyOf(copy.to, copy.number), Part{copy, now, wall_now});
  // A further copy of an open part restarts its wait but leaves the resend count alone; a
  // confirmed part is not reopened.
  if (!added && !at->second.confirmed) {
    at->second.copy = copy;
    at->second.last_sent = now;
    at->second.last_sent_wall = wall_now;
  }
  while (parts_.size() > MaxAwaitedParts) {
    const auto oldest = std::min_element(parts_.begin(), parts_.end(), [](const auto& a, const auto& b) {
      return a.second.last_sent < b.second.last_sent;
    });
    // A part pushed out by the limit counts as not confirmed only if its ack had not come.
    if (!oldest->second.confirmed) ++not_confirmed_;
    parts_.erase(oldest);
  }
}

std::optional<AnswerCopy> AnswerDelivery::Acknowledged(const aprs::CallSign& sender, const std::string& number) {
  const auto at = parts_.find(KeyOf(sender.text(), number));
  // A repeated ack finds the part confirmed and returns nothing, so delivered_ counts each part
  // once.
  if (at == parts_.end() || at->second.confirmed) return std::nullopt;
  at->second.confirmed = true;
  ++delivered_;
  return at->second.copy;
}

std::optional<TimePoint> AnswerDelivery::NextDue() const {
  std::optional<TimePoint> next;
  for (const auto& [key, part] : parts_) {
    if (!next || DueAt(part) < *next) next = DueAt(part);
  }
  return next;
}

std::size_t AnswerDelivery::awaited() const {
  return static_cast<std::size_t>(
      std::count_if(parts_.begin(), parts_.end(), [](const auto& entry) { return !entry.second.confirmed; }));
}

// "part LAST-SENT(UTC) RESENDS LINK[:PORT] FROM PATH TO NUMBER INFO"
std::string AnswerDelivery::Text() const {
  std::string text = "# velmod: answer parts sent and not acknowledged yet; velmod writes this file\n";
  for (const auto& [key, part] : parts_) {
    const AnswerCopy& c = part.copy;
    // The format is one line per part, so a line break inside the info would split the entry.
    if (part.confirmed || c.packet.info.find_first_of("\r\n") != std::string::npos) continue;
    text += "part " + UtcText(part.last_sent_wall) + " " + std::to_string(part.resends) + " " + LinkText(c.link) + " " +
            c.packet.source + " " + aprs::AddressText(c.packet.Route()) + " " + c.to + " " + c.number + " " +
            c.packet.info + "\n";
  }
  return text;
}

void AnswerDelivery::Load(std::string_view text, TimePoint now, WallTime wall_now) {
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string word, sent, link, path;
    AnswerCopy c;
    int resends = 0;
    // The comment line at the top of the file fails here too, as do lines with missing fields.
    if (!(fields >> word >> sent >> resends >> link >> c.packet.source >> path >> c.to >> c.number) || word != "part") continue;
    const auto rest = fields.tellg();
    const auto at = ParseUtc(sent);
    const auto route = aprs::ParseAddressText(path);
    if (!at || !route || rest < 0 || resends < 0) continue;
    resends = std::min(resends, max_resends_);
    // The info is taken from the line itself, past one separating space, so its own spaces
    // survive. The min keeps substr within the line.
    c.packet.info = line.substr(std::min(line.size(), static_cast<std::size_t>(rest) + 1));
    c.packet.destination = route->destination;
    c.packet.digipeaters = route->digipeaters;
    const auto id = ParseLinkText(link);
    if (!id) continue;
    c.link = *id;
    // The gap counts on from the last copy by the wall clock, as far as
    // that can be trusted (never in the future, never more than a gap).
    const auto ago = std::clamp(std::chrono::duration_cast<std::chrono::steady_clock::duration>(wall_now - *at),
                                std::chrono::steady_clock::duration::zero(),
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(FirstResendGap * 8));
    // A part last sent one gap ago with no resends is due at once; after one resend it waits one
    // more gap. If the wall clock was set back, the wait starts afresh.
    parts_.insert_or_assign(KeyOf(c.to, c.number), Part{c, now - ago, *at, resends});
  }
}

}  // namespace velmod
