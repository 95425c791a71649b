// A question velmod has taken on (and acknowledged): who asked what of
// whom, the link it came by (and its answer goes back on), when it was
// heard, and how often it was looked up. Each fact once; its lookup and
// its answer are made from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "aprs/call_sign.h"
#include "velmod/core/link_id.h"
#include "station_folder/answer_form.h"

namespace velmod {

using TimePoint = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;
// Questions are numbered from the moment they are taken.
using QuestionId = std::uint64_t;

struct TakenQuestion {
  QuestionId id = 0;
  aprs::CallSign sender;
  std::string heard;       // the question as heard, windows-1252, one line
  std::string key;         // what is looked up (empty: nothing)
  station_folder::AnswerForm form = station_folder::AnswerForm::Short;
  aprs::CallSign asked_of; // the station's call sign it was asked of
  LinkId link;             // where its ack and its answer go
  // When it was heard: by the wall clock (the request's time, kept with
  // it for a restart) and, the same moment, by the steady clock (its age).
  WallTime heard_wall{};
  TimePoint taken_at{};
  std::optional<std::string> number{};
  // The question came in the reply-ack form ("{MM}"): its answer carries
  // the number back ("{NN}MM").
  bool reply_ack = false;
  int attempts = 0;  // lookups so far
  // How its answer goes on the air, once its lookup started (ChosenForm::Text).
  std::string air_form{};
  TimePoint not_before{};

  // "SENDER KEY", for the log and the page.
  std::string who() const { return sender.text() + " " + key; }
  bool operator==(const TakenQuestion&) const = default;
};

}  // namespace velmod
