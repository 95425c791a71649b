// A question velmod has taken on (and acknowledged): what velmo needs to
// answer it, who asked it of whom, the way it came and its answer goes,
// and how many runs it has had.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "aprs/call_sign.h"
#include "station_folder/request_writer.h"
#include "velmod/via.h"

namespace velmod {

using TimePoint = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;
// Questions are numbered from the moment they are taken.
using QuestionId = std::uint64_t;

struct TakenQuestion {
  QuestionId id = 0;
  aprs::CallSign sender;
  station_folder::HeardQuestion question;  // the request file's content
  aprs::CallSign asked_of;                 // the station's call sign it was asked of
  Via via = Via::Radio;
  int channel = 0;  // the radio port it was heard on: its ack and answer go out there
  TimePoint taken_at{};
  int attempts = 0;  // velmo runs so far
  TimePoint not_before{};
  // Kept with the question until it is answered, so that a restart
  // answers it: when it was heard by the wall clock, and its number.
  WallTime heard_wall{};
  std::optional<std::string> number{};
  // The question came in the reply-ack form ("{MM}"): its answer carries
  // the number back ("{NN}MM").
  bool reply_ack = false;

  // "SENDER KEY", for the log and the page.
  std::string who() const { return question.sender + " " + question.key; }
};

}  // namespace velmod
