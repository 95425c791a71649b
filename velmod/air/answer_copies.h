// The second copy of each part of an answer, held until it is due: on the
// radio 5 s after the first went out (a station says a message twice, as
// velmo does), on APRS-IS AprsIsRepeatDelay after it (the servers drop a
// packet identical to one they passed in the last 30 s). A part the asker
// acknowledged or refused meanwhile needs no second copy: it is dropped.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "aprs/call_sign.h"
#include "aprs/packet.h"
#include "velmod/core/link_id.h"

namespace velmod {

inline constexpr auto RadioRepeatDelay = std::chrono::seconds(5);
inline constexpr auto AprsIsRepeatDelay = std::chrono::seconds(31);

// A copy of an answer's part as it goes out: the packet, made once where
// the answer was made, and what it is.
struct AnswerCopy {
  LinkId link{};        // the question's: the copy goes out there
  aprs::Packet packet;  // from the station, through its path; info the APRS message ":ADDRESSEE:TEXT{N"
  aprs::CallSign to;    // the asker
  std::string number;   // the message number
};

class AnswerCopies {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // How long after a part's first copy its second goes, on the copy's link.
  static std::chrono::seconds RepeatDelay(const LinkId& link) {
    return link.network() == Network::AprsIs ? AprsIsRepeatDelay : RadioRepeatDelay;
  }
  // The first copy of `copy`'s part went out at now: its second is held
  // until it is due, which is returned.
  TimePoint Hold(const AnswerCopy& copy, TimePoint now);
  // sender acknowledged (or refused) message `number`: its held copy is dropped.
  void Settled(const aprs::CallSign& sender, const std::string& number);
  // The held copies whose time has come, the earliest due first.
  std::vector<AnswerCopy> TakeDue(TimePoint now);
  // When the next held copy comes due, if any is held.
  std::optional<TimePoint> NextDue() const;
  std::size_t held() const { return held_.size(); }
  // Held copies due on the radio by `by` (a stopping velmod waits for them).
  std::size_t HeldOnRadioBy(TimePoint by) const;

 private:
  std::multimap<TimePoint, AnswerCopy> held_;  // by when due: the answers of the last 31 s
};

}  // namespace velmod
