// The answer half of velmod, as a decision: each answer's parts out on the
// question's link and port, the first copy of each, then its second
// (AnswerCopies), each part awaited until the asker acknowledges it and
// sent again while it is not (AnswerDelivery), and the request log's line
// of the answer once its first copies went out. Like the listener and the
// scheduler it takes an input and returns Actions; the daemon carries them
// out: a frame to the outbox, the question marked answering, what is
// awaited kept (KeepAnswers), when to wake it next, the log line, events.
//
// Order is the safety: a question is marked answering, and its parts and
// its log line kept as owed, before any copy can go (the daemon writes
// what the turn kept before the outbox lets a frame out), so a velmod that
// dies after that never answers it twice and its successor sends what did
// not go and writes the line; the line is noted as being written, with the
// log's length, before it is appended, so that a successor writes it only
// when the log is still that long.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "velmod/air/answer_copies.h"
#include "velmod/answers/answer_delivery.h"
#include "velmod/core/decision.h"
#include "velmod/core/outgoing_frame.h"
#include "velmod/core/taken_question.h"

namespace velmod {

class AnswerOut {
 public:
  // view: asked whether a part's link is there and up; resends: how often
  // a part goes out again.
  AnswerOut(const DecisionView& view, int resends) : view_(view), delivery_(resends) {}

  // At start, the kept text: the parts the velmod before this one awaited
  // (those whose resends all fell due while it was down are given up, said
  // once) and the log lines it owed, written once their parts went out.
  Actions Load(const std::string& text, TimePoint now, WallTime wall);
  // The answer to `taken` (reply: its text as the log holds it) in its
  // parts, numbered, on taken.link: the question marked answering, each
  // part awaited and its first copy on its way.
  Actions Answer(const TakenQuestion& taken, const std::vector<AnswerCopy>& parts, const std::string& reply,
                 TimePoint now, WallTime wall);
  // A copy of a part went to its link at now, or was refused by it.
  Actions Sent(const OutgoingFrame& frame, TimePoint now, WallTime wall);
  Actions NotSent(const OutgoingFrame& frame, const std::string& why, TimePoint now);
  // A copy dropped from a radio channel's full queue: it lost its turn, as
  // if it had gone, so that its next resend comes a doubled gap later and
  // a channel that stays full costs each part no more than its resends.
  Actions Dropped(const OutgoingFrame& frame, const std::string& why, TimePoint now, WallTime wall);
  // sender acknowledged message `number`: its second copy and a waiting
  // copy are not needed, and an awaited part is delivered.
  Actions Acknowledged(const aprs::CallSign& sender, const std::string& number, TimePoint now);
  // sender refused message `number`: it is not sent again.
  Actions Rejected(const aprs::CallSign& sender, const std::string& number, TimePoint now);
  // The second copies and resends whose time came, and the log lines to
  // try again.
  Actions CopiesDue(TimePoint now, WallTime wall);
  // What is awaited, if it changed since it was last kept: once after
  // each turn, before the outbox lets the turn's copies go.
  Actions KeepIfChanged();

  // The log line of answer `key` is about to be appended to a log `size`
  // bytes long: what is kept, with that noted, to be written before it.
  KeepAnswers LogLineBegins(const std::string& key, std::uint64_t size);
  enum class Logged { Now, Before, Failed };
  // The line went in now, had gone in before a restart, or could not be
  // written (why): the note dropped, and the question answered.
  Actions LogLineEnded(const std::string& key, Logged logged, const std::string& why = "");
  // The note could not be kept: the line is tried again a little later.
  Actions LogLineDeferred(const std::string& key, TimePoint now);

  // A log line is being written (the log's length noted), or one a velmo
  // of a build before owed is not settled yet: nothing else may change
  // the log.
  bool LogLinePending() const;
  // A line a velmo of a build before owed is not settled yet: no answer
  // may be logged before it.
  bool VelmosLineOwed() const;
  // When the half is due next: its latest WakeAnswers may have been
  // overtaken by what was carried out after it.
  std::optional<TimePoint> NextDue() const;
  std::size_t held() const { return copies_.held(); }
  std::size_t HeldOnRadioBy(TimePoint by) const { return copies_.HeldOnRadioBy(by); }
  const AnswerDelivery& delivery() const { return delivery_; }
  // What is awaited, as its file holds it.
  std::string KeptText() const;

 private:
  // An answer whose log line is not written yet: its question (none for
  // one read back at a start), asker and text, its parts' numbers, which
  // of them went out and which its link has dealt with.
  struct Owed {
    std::string key{};  // its place in owed_
    std::optional<TakenQuestion> taken{};
    std::string asker{}, reply{};
    std::vector<std::string> numbers{};
    std::vector<bool> out{}, handed{};
    bool went = false;                       // AnswerWent returned
    std::optional<std::uint64_t> pending{};  // the log's length when its line began
    std::optional<TimePoint> log_due{};      // its line tried again then
    // Owed by a velmo of a build before, which may write it by then:
    // checked against the log's last line.
    std::optional<WallTime> velmos_by{};
  };
  // Awaited, then out (or said and due again later, when its link cannot send).
  void Send(const AnswerCopy& copy, FrameKind kind, TimePoint now, WallTime wall, Actions& actions);
  // Out, or said and due again later; whether it went to the outbox.
  bool Out(const AnswerCopy& copy, FrameKind kind, TimePoint now, Actions& actions);
  // The owed answer part `copy` belongs to, and the part's place in it.
  Owed* OwedOf(const AnswerCopy& copy, std::size_t* place);
  // A part given up before any copy of it went out: its answer's line
  // waits for it no more (none at all when nothing of the answer went).
  void NeverOut(const AnswerCopy& copy, Actions& actions);
  // First copies handed: AnswerWent; all out: the log line.
  void Progress(Owed& owed, Actions& actions);
  // A part given up: counted as not confirmed, with why (logged when `logged`).
  static QuestionEvent GiveUp(const AnswerCopy& copy, const std::string& why, bool logged = true);
  KeepAnswers Kept();
  // A "log" line of what is kept (its fields after "log"), read into
  // owed_; an "owed" line of a build before this one, likewise; the error
  // says why the line is none.
  base::Status LoadLogLine(KeptFields& fields);
  base::Status LoadVelmosLine(KeptFields& fields, TimePoint now, WallTime wall);
  // When to wake next, as the last action.
  Actions& Wake(Actions& actions) const;

  const DecisionView& view_;
  AnswerCopies copies_;
  AnswerDelivery delivery_;
  std::map<std::string, Owed> owed_;  // by "ASKER FIRST-NUMBER"
  bool unkept_ = false;  // what is awaited changed, and its file does not say so yet
};

}  // namespace velmod
