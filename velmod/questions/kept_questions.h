// The questions velmod acknowledged and has not answered yet, as they are
// kept in the station folder (rcommand/velmod-questions.txt) from the
// moment they are acknowledged, so that a stop, a restart or a crash does
// not lose them: velmod answers what is kept when it starts again.
//
// The file is text a person can read, a line for each change, appended:
//
//   velmod questions 2
//   # ...
//   kept 1 2026-12-17T10:56:47Z radio OZ1ABC-7 12 OZ9QTH oz7xyz u
//   answering 1
//   settled 1
//
// "kept ID HEARD(UTC) LINK SENDER NUMBER ASKED-OF QUESTION" (LINK "radio:1"
// for one heard on radio port 1, NUMBER "-" for an unnumbered question,
// "12}" for one in the reply-ack form); "answering ID": its first copy is being passed
// on, so it is never answered again (no question is answered twice);
// "waiting ID": the copy was refused after all; "settled ID": answered or
// given up (kept for the repeat window, so that a retry after a restart is
// known as one). Appending costs the same however many are kept; now and then
// the file is written anew with what is kept. Every line ends with a line
// end, so a file cut short is seen as damaged.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "velmod/core/kept_text.h"
#include "velmod/core/taken_question.h"

namespace velmod {

struct KeptQuestion {
  // Settled: answered or given up, kept for RepeatWindowTime after it was
  // heard, so that the sender's retry after a restart is a repeat.
  enum class State { Waiting, Answering, Settled };
  State state = State::Waiting;
  // The question in the one shape velmod gives a question. The file keeps
  // when it was heard (in whole seconds), its link, sender, number (and
  // whether in the reply-ack form), the call asked of and the text heard
  // (control characters as "?"); what is asked (key and form) is read
  // from that text once, where the file is read. Its id, runs and steady
  // times start anew with the velmod that reads it.
  TakenQuestion question;

  bool operator==(const KeptQuestion&) const = default;
};

// What is kept of a taken question.
KeptQuestion KeptOf(const TakenQuestion& taken);

// The file's lines: its head, a question kept, and a change of one.
std::string KeptFileHead();
std::string KeptLine(QuestionId id, const KeptQuestion& question);
std::string ChangeLine(const char* change, QuestionId id);  // "answering", "waiting", "settled"

// The questions kept at the end of a file's text, in the order kept; an
// error saying what is wrong (a line by its number) when it is not
// velmod's, damaged or cut short.
base::Result<std::vector<KeptQuestion>> ParseKeptQuestions(std::string_view text);

// The kept questions by the id velmod gave them, in the order taken.
class KeptQuestions {
 public:
  void Add(QuestionId id, KeptQuestion question) { kept_.insert_or_assign(id, std::move(question)); }
  // Marks the question as being answered (or, its answer refused, waiting
  // again); false when it is not kept.
  bool MarkAnswering(QuestionId id, bool answering);
  // Marks it settled (answered or given up); false when it was not kept
  // or was settled already.
  bool Settle(QuestionId id);
  // Forgets the settled questions heard RepeatWindowTime or more before now.
  void Prune(WallTime now);
  // The whole file for what is kept now.
  std::string Text() const;
  std::size_t size() const { return kept_.size(); }

 private:
  std::map<QuestionId, KeptQuestion> kept_;
};

}  // namespace velmod
