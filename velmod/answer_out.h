// The answer half of velmod, as a decision: velmo's copies of an answer on
// their way out on the question's link and port, each part awaited until
// the asker acknowledges it and sent again while it is not
// (AnswerDelivery), an APRS-IS twin held until due (AnswerCopies), and the
// request log's line owed for an answer whose velmo may not have written
// it. Like the listener and the scheduler it takes an input and returns
// Actions; the daemon carries them out: a frame to the outbox, the
// question marked answering, what is awaited kept (KeepAnswers), when to
// wake it next, the log line owed written, and events.
//
// Order is the safety: a question is marked answering before its first
// copy can go (a velmod that dies after it never answers it twice); a part
// is kept as awaited before velmo hears it passed and before the outbox
// lets it out, since the daemon writes what the turn kept first; the parts
// of one answer go out only once velmo handed over all of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "velmod/answer_copies.h"
#include "velmod/answer_delivery.h"
#include "velmod/decision.h"
#include "velmod/outgoing_frame.h"
#include "velmod/taken_question.h"

namespace velmod {

class AnswerOut {
 public:
  // view: asked whether a part's link is there and up; resends: how often
  // a part goes out again; velmo_time_limit: by when a velmo has ended,
  // logged or not.
  AnswerOut(const DecisionView& view, int resends, std::chrono::milliseconds velmo_time_limit)
      : view_(view), velmo_time_limit_(velmo_time_limit), delivery_(resends) {}

  // At start, the kept text: the parts the velmod before this one awaited
  // (those whose resends all fell due while it was down are given up, said
  // once) and the log line it owed.
  Actions Load(const std::string& text, TimePoint now, WallTime wall);
  // A copy of the answer to `taken` handed over by its velmo (first: the
  // run's first), on its way out through its link, or held. Each part is
  // kept before velmo hears it passed, and the parts of one answer go out
  // only once velmo handed over all of them: a velmod that dies in between
  // leaves the whole answer to the next, with its request log line owed.
  Actions PassOn(const TakenQuestion& taken, const AnswerCopy& copy, bool first, TimePoint now, WallTime wall);
  // The velmo run ended (it logged its answer, or velmod did): what it held
  // back goes, and no log line is owed.
  Actions RunEnded(TimePoint now);
  // A copy of a part went to its link at now, or was refused by it.
  Actions Sent(const OutgoingFrame& frame, TimePoint now, WallTime wall);
  Actions NotSent(const OutgoingFrame& frame, const std::string& why, TimePoint now);
  // A copy dropped from a radio channel's full queue: it lost its turn, as
  // if it had gone, so that its next resend comes a doubled gap later and
  // a channel that stays full costs each part no more than its resends.
  Actions Dropped(const OutgoingFrame& frame, const std::string& why, TimePoint now, WallTime wall);
  // sender acknowledged message `number`: a held twin or a waiting copy is
  // not needed, and an awaited part is delivered.
  Actions Acknowledged(const aprs::CallSign& sender, const std::string& number, TimePoint now);
  // sender refused message `number`: it is not sent again.
  Actions Rejected(const aprs::CallSign& sender, const std::string& number, TimePoint now);
  // The held twins and resends whose time came.
  Actions CopiesDue(TimePoint now, WallTime wall);
  // The owed log line's time came; last_logged: the request log's last
  // line (none: no log, or it cannot be read). Written unless its velmo
  // wrote it.
  Actions OwedLineDue(const std::optional<std::string>& last_logged);
  // What is awaited, if it changed since it was last kept: once after
  // each turn, before the outbox lets the turn's copies go.
  Actions KeepIfChanged();

  // The request log's line of an answer a velmod before this one began is
  // still owed: no velmo may run (and log) until it is written or found.
  bool LogOwed() const { return owed_.has_value(); }
  std::size_t held() const { return copies_.held(); }
  const AnswerDelivery& delivery() const { return delivery_; }

 private:
  // Awaited, then out (or said and due again later, when its link cannot send).
  void Send(const AnswerCopy& copy, FrameKind kind, TimePoint now, WallTime wall, Actions& actions);
  void Out(const AnswerCopy& copy, FrameKind kind, TimePoint now, Actions& actions);
  void PassFirstCopy(const AnswerCopy& copy, TimePoint now, WallTime wall, Actions& actions);
  // A part given up: counted as not confirmed, with why (logged when `logged`).
  static QuestionEvent GiveUp(const AnswerCopy& copy, const std::string& why, bool logged = true);
  // What is awaited, as its file holds it.
  KeepAnswers Kept();
  // When to wake next, as the last action.
  Actions& Wake(Actions& actions) const;

  const DecisionView& view_;
  std::chrono::milliseconds velmo_time_limit_;
  AnswerCopies copies_;
  AnswerDelivery delivery_;
  // The answer of the velmo running: its asker, its parts' message texts
  // in order, how many it has, and the copies held until all are in.
  struct RunningAnswer {
    std::string asker;
    std::vector<std::string> texts, numbers;
    int parts = 1;
    std::vector<AnswerCopy> held;
  };
  std::optional<RunningAnswer> running_;
  // The request log's line owed for an answer whose velmo may not have
  // logged it, and by when its velmo has ended: kept with the parts
  // ("owed BY ASKER REPLY"). While the velmo runs it is this velmod's own;
  // one read at a start is paid once its velmo must have ended.
  struct OwedLine {
    std::string asker, reply;
    WallTime by;
  };
  std::optional<OwedLine> owed_;
  bool unkept_ = false;  // what is awaited changed, and its file does not say so yet
};

}  // namespace velmod
