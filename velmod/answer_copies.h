// The copies of an answer that velmo hands over, on their way out over the
// link the question came on. On the radio each goes at once. APRS-IS servers
// drop a packet identical to one they passed in the last 30 s, so there a
// copy whose twin went out less than AprsIsRepeatDelay ago is held until
// that much after it, and dropped once the asker acknowledges the message
// (over either link): the asker has the answer.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "aprs/call_sign.h"
#include "aprs/packet.h"
#include "velmod/repeat_memory.h"
#include "velmod/repeat_window.h"
#include "velmod/link_id.h"

namespace velmod {

inline constexpr auto AprsIsRepeatDelay = std::chrono::seconds(31);

// A copy of an answer as it goes out: the packet, made once where velmo
// handed it over, and what is read from it there.
struct AnswerCopy {
  LinkId link{};        // the question's: the copy goes out there
  aprs::Packet packet;  // from the station, through its path; info the APRS message ":ADDRESSEE:TEXT{N"
  aprs::CallSign to;   // the asker
  std::string number;  // the message number
  // How many parts its answer has ("1/2 " says 2) and the message's text,
  // read where velmo handed the copy over; 1 and empty for a copy read
  // back from the kept file.
  int parts = 1;
  std::string text{};
};

class AnswerCopies {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  enum class Decision {
    SendNow,
    Held,          // an APRS-IS twin: it goes when due
    Acknowledged,  // an APRS-IS copy the asker has acknowledged already: not needed
  };
  // A copy handed over at now: what becomes of it.
  Decision Offer(const AnswerCopy& copy, TimePoint now);
  // The copy that Offer let go out did go out at now.
  void Sent(const AnswerCopy& copy, TimePoint now);
  // sender acknowledged message `number` at now: held copies of it to
  // sender are dropped, and so are copies offered within AckMemory.
  void Acknowledged(const aprs::CallSign& sender, const std::string& number, TimePoint now);
  // The held copies whose time has come, in the order they were handed over.
  std::vector<AnswerCopy> TakeDue(TimePoint now);
  // When the next held copy comes due, if any is held.
  std::optional<TimePoint> NextDue() const;
  std::size_t held() const { return held_.size(); }
  std::size_t acks_remembered() const { return acked_.size(); }

 private:
  struct Held {
    AnswerCopy copy;
    TimePoint due;
  };
  // How long an ack is kept for copies still to come (velmo hands its
  // second copy over a few seconds after the first).
  static constexpr auto AckMemory = std::chrono::minutes(2);
  std::deque<Held> held_;  // a few at most: the answers of the last 31 s
  // Both forget in the order they remember, at a constant cost per entry:
  // an APRS-IS feed may carry thousands of acks to the station a second.
  // Only an ack of an answer that went out is remembered: memory follows
  // what velmod sent, not what a feed carries.
  RepeatWindow answered_{AckMemory, MaxRememberedQuestions};  // "ADDRESSEE\nNUMBER" of answers sent
  RepeatWindow acked_{AckMemory, MaxRememberedQuestions};     // "ADDRESSEE\nNUMBER"
  RepeatWindow last_sent_{AprsIsRepeatDelay, MaxRememberedQuestions};  // APRS-IS: info -> when it last went out
};

}  // namespace velmod
