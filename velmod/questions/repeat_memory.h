// What velmod remembers of the questions it took and the acks it carried,
// so that a question is answered once and acknowledged no more than it
// needs: a numbered question is the same for RepeatWindowTime, an
// unnumbered one (heard again: a digipeated copy) for CopyWindowTime, and
// an ack that went out (or was heard, an IGate passing velmod's own) on a
// link is not sent there again for AckRepeatTime. Bounded in memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "aprs/call_sign.h"
#include "velmod/questions/repeat_window.h"
#include "velmod/core/link_id.h"

namespace velmod {

inline constexpr auto AckRepeatTime = std::chrono::seconds(30);
inline constexpr auto RepeatWindowTime = std::chrono::minutes(30);
inline constexpr auto CopyWindowTime = std::chrono::seconds(30);
// The most entries each memory holds; past it the oldest are forgotten.
inline constexpr std::size_t MaxRememberedQuestions = 200000;

class RepeatMemory {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Whether sender's message number was taken already with this text. A
  // number with another text is a new question: radios number from 1 again
  // when they are switched on.
  bool Numbered(const aprs::CallSign& sender, std::string_view number, std::string_view text, TimePoint now);
  // Whether sender's unnumbered text was taken already.
  bool Unnumbered(const aprs::CallSign& sender, std::string_view text, TimePoint now);
  // Remembers a question taken: by its number, or by its text when it has none.
  void Taken(const aprs::CallSign& sender, const std::optional<std::string>& number, std::string_view text,
             TimePoint now);

  // Whether an ack carrying ack_id to `to` went over `link` lately.
  bool AckedLately(const LinkId& link, const aprs::CallSign& to, std::string_view ack_id, TimePoint now);
  void AckCarried(const LinkId& link, const aprs::CallSign& to, std::string_view ack_id, TimePoint now);

  std::size_t size() const { return numbered_.size() + unnumbered_.size(); }

 private:
  RepeatWindow numbered_{RepeatWindowTime, MaxRememberedQuestions};
  RepeatWindow unnumbered_{CopyWindowTime, MaxRememberedQuestions};
  RepeatWindow acknowledged_{AckRepeatTime, MaxRememberedQuestions};
};

}  // namespace velmod
