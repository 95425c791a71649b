// Every part of every answer velmod sent, until the asker confirms it.
// A part not acknowledged goes out again on its link and port, never
// sooner than FirstResendGap after its last copy, the gap doubling each
// time (31, 62, 124 s), at most MaxResends times; an ack of any copy
// settles it ("delivered"), and a part still unacknowledged a last gap
// after its last resend is given up ("not confirmed"). What waits is kept
// as text (rcommand/velmod-answers.txt), so that a restart goes on with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "velmod/air/answer_copies.h"
#include "velmod/core/kept_text.h"
#include "velmod/core/taken_question.h"

namespace velmod {

// A digipeater drops a packet it relayed in the last 30 s, and so does an
// APRS-IS server: a second later, a resend is heard.
inline constexpr auto FirstResendGap = std::chrono::seconds(31);
// The most resends of a part (VELMOD_ANSWER_RESENDS may set fewer).
inline constexpr int MaxResends = 3;
// The most parts waiting for an ack; past it the oldest is given up.
inline constexpr std::size_t MaxAwaitedParts = 500;

// Whether a part's link can carry it now: up, down for now (the part waits
// for it), or no longer one of velmod's (the part is given up).
enum class LinkReach { Up, Down, Gone };

class AnswerDelivery {
 public:
  explicit AnswerDelivery(int max_resends = MaxResends) : max_resends_(max_resends) {}

  struct Due {
    std::vector<AnswerCopy> resend;       // to go out again now (or for the first time)
    std::vector<AnswerCopy> unconfirmed;  // given up: never acknowledged
    std::vector<AnswerCopy> gone;         // given up: their link is no longer velmod's
  };

  // A copy of a part is on its way out (waiting for its turn on the
  // channel): the part is awaited from now on, kept as such before any copy
  // of it goes, and not due again while it waits. False when the asker has
  // confirmed it already: it need not go.
  bool Queued(const AnswerCopy& copy, TimePoint now, WallTime wall_now);
  // A copy of a part went out at now (its first, its second, a resend):
  // its next resend counts from here. A part confirmed already is not
  // awaited again.
  void Sent(const AnswerCopy& copy, TimePoint now, WallTime wall_now);
  // A queued copy did not go out at now: the part is due again
  // LinkWaitTime later, the resend it was not spent.
  void NotSent(const AnswerCopy& copy, TimePoint now);
  // sender acknowledged message `number`: the part, if awaited, is
  // delivered; returns it.
  std::optional<AnswerCopy> Acknowledged(const aprs::CallSign& sender, const std::string& number);
  // sender refused message `number` ("rejNN"): the part is not sent again;
  // returns it.
  std::optional<AnswerCopy> Rejected(const aprs::CallSign& sender, const std::string& number);
  // What is due at now; the resends are counted as sent at now. A part
  // whose link is down is neither sent nor counted: it is due again
  // LinkWaitTime later. reach(link) says which.
  template <class Reach>
  Due TakeDue(TimePoint now, WallTime wall_now, Reach reach);
  Due TakeDue(TimePoint now, WallTime wall_now) {
    return TakeDue(now, wall_now, [](const LinkId&) { return LinkReach::Up; });
  }
  static constexpr auto LinkWaitTime = std::chrono::seconds(5);
  std::optional<TimePoint> NextDue() const;

  std::size_t awaited() const;
  // Whether part `number` to `to` is awaited and no copy of it went out yet.
  bool Unsent(const std::string& to, const std::string& number) const;
  // Whether a part awaited was sent from `source`: the station's call, or
  // one it had before its settings changed. Asked only of acks addressed
  // to another call than the station's.
  bool SentFrom(const std::string& source) const;
  std::uint64_t delivered() const { return delivered_; }
  int max_resends() const { return max_resends_; }
  std::uint64_t not_confirmed() const { return not_confirmed_; }
  std::uint64_t refused() const { return refused_; }

  // The parts awaited, one line each ("part LAST-SENT(UTC) RESENDS LINK
  // FROM PATH TO NUMBER INFO"; "unsent", with when it was queued, for a
  // part no copy of which went out yet): their last copy by the wall
  // clock, so that a restart keeps their gaps. LoadPart reads one such
  // line's fields after its first word; a part whose resends all fell due
  // while velmod was down is given up as it is read (not confirmed) and
  // added to `stale`. The error says why the line is none.
  std::string Text() const;
  base::Status LoadPart(KeptFields& fields, bool sent_once, TimePoint now, WallTime wall_now,
                        std::vector<AnswerCopy>& stale);

 private:
  struct Part {
    AnswerCopy copy;
    TimePoint last_sent;  // or queued, while no copy went out yet
    WallTime last_sent_wall;
    int resends = 0;
    bool sent_once = false;  // a copy of it went out
    bool waiting = false;    // a copy of it waits for its turn on the channel
    bool confirmed = false;  // kept a little while, so that a copy still on its way is not awaited again
  };
  static std::string KeyOf(std::string_view to, std::string_view number);
  TimePoint DueAt(const Part& part) const;
  // How long after its last copy a part with `resends` resends is given up.
  std::chrono::seconds ScheduleLeft(int resends) const;

  std::map<std::string, Part> parts_;  // "ASKER NUMBER"
  int max_resends_;
  std::uint64_t delivered_ = 0, not_confirmed_ = 0, refused_ = 0;
};

template <class Reach>
AnswerDelivery::Due AnswerDelivery::TakeDue(TimePoint now, WallTime wall_now, Reach reach) {
  Due due;
  for (auto at = parts_.begin(); at != parts_.end();) {
    Part& part = at->second;
    if (part.waiting || DueAt(part) > now) {
      ++at;
      continue;
    }
    const LinkReach link = part.confirmed ? LinkReach::Up : reach(part.copy.link);
    if (part.confirmed) {
      at = parts_.erase(at);
    } else if (link == LinkReach::Gone) {
      ++not_confirmed_;
      due.gone.push_back(part.copy);
      at = parts_.erase(at);
    } else if (part.sent_once && part.resends >= max_resends_) {
      ++not_confirmed_;
      due.unconfirmed.push_back(part.copy);
      at = parts_.erase(at);
    } else if (link == LinkReach::Down) {
      part.last_sent += LinkWaitTime + (now - DueAt(part));  // due again in LinkWaitTime
      ++at;
    } else {
      if (part.sent_once) ++part.resends;
      part.waiting = true;
      part.last_sent = now;
      part.last_sent_wall = wall_now;
      due.resend.push_back(part.copy);
      ++at;
    }
  }
  return due;
}

}  // namespace velmod
