// The message numbers of the answers to each asker, counted per asker so
// that an asker never sees one number twice within its last 20 answers
// (a client takes a known number from a known sender for a repeat and
// drops it, and an ack of one would settle the other). Every message to an
// asker takes its number here: each answer a block of MaxAnswerParts
// numbers, one for each part it may have, velmod's own replies one each,
// from 1 to 99: 24 answers fit before a number comes round again. Kept
// across a restart as text (rcommand/velmod-numbers.txt), a line "ASKER
// NEXT" per asker.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/call_sign.h"
#include "aprs/message_parts.h"

namespace velmod {

// The most parts one answer goes out in (aprs/message_parts.h).
inline constexpr int MaxAnswerParts = static_cast<int>(aprs::MaxMessageParts);
inline constexpr int AnswerNumberMax = 99;
// Askers remembered; the one asked by least lately is forgotten first.
inline constexpr std::size_t MaxNumberedAskers = 2000;

class AnswerNumbers {
 public:
  // The first number of the next message to asker, a block of `count`
  // numbers taken: an answer's run takes one for each part it may send,
  // velmod's own reply one.
  int Take(const aprs::CallSign& asker, int count = MaxAnswerParts);
  // The text to keep, and the numbers read back from it; a line that is
  // not "CALL NUMBER" is skipped, and named in what Load returns.
  std::string Text() const;
  std::vector<std::string> Load(std::string_view text);
  std::size_t size() const { return next_.size(); }

 private:
  void Set(const std::string& asker, int next);
  std::map<std::string, std::pair<int, std::list<std::string>::iterator>> next_;
  std::list<std::string> recent_;  // most recent first
};

}  // namespace velmod
