// The copies of velmo's answers on their way out: each through the link of
// its question, on its radio port, the question kept as being answered
// before its first copy goes (a velmod that dies after it never answers it
// a second time), an APRS-IS twin held by velmod::AnswerCopies until it is
// due or the asker acknowledged, every part awaited until the asker
// acknowledges it and sent again while it is not (velmod::AnswerDelivery,
// kept in rcommand/velmod-answers.txt), and a copy that did not go out
// told as an event. A velmo run hands its copies here; each goes out on
// the link its question names, through velmod's Outbox: on the radio in
// its turn under the channel's budget, the part kept as awaited before its
// first copy goes, so that a velmod that dies meanwhile leaves it to the
// next one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/said_once.h"
#include "env/env.h"
#include "velmod/answer_copies.h"
#include "velmod/answer_delivery.h"
#include "velmod/question_event.h"
#include "velmod/taken_question.h"
#include "velmod_runtime/kept_question_file.h"
#include "velmod_runtime/link_set.h"
#include "velmod_runtime/outbox.h"

namespace velmod_runtime {

class AnswerOut {
 public:
  // links: velmod's, asked whether a part's link is there and up; outbox:
  // where every copy goes out; events: where what happened goes (the
  // daemon's page and log); answers_path: where the parts awaiting an ack
  // are kept; resends: how often one goes out again.
  // request_log: where an answer's line goes when velmod finishes it;
  // velmo_time_limit: by when a velmo has ended, logged or not.
  // fall_due: told when something falls due (what is due: the daemon
  // queues it as an input and calls TakeDue after the turn, so that its
  // work runs where the rest does, not in a timer of its own).
  enum class Due { Copies, OwedLine };
  AnswerOut(env::Env& env, KeptQuestionFile& kept, const LinkSet& links, Outbox& outbox, velmod::EventSink& events,
            std::string answers_path, int resends, std::string request_log, env::Duration velmo_time_limit,
            std::function<void(Due)> fall_due)
      : env_(env), kept_(kept), links_(links), outbox_(outbox), events_(events),
        answers_path_(std::move(answers_path)), request_log_(std::move(request_log)),
        velmo_time_limit_(velmo_time_limit), delivery_(resends), due_(env), log_due_(env),
        fall_due_(std::move(fall_due)) {}
  // What fell due: held twins and resends, or the log line owed.
  void TakeDue(Due due) { due == Due::Copies ? SendDue() : PayOwedLine(); }
  // At start: the parts the velmod before this one awaited; those whose
  // resends all fell due while it was down are given up, said once.
  void Load();
  // A copy of the answer to `taken` (first: the run's first to pass) on
  // its way out through its link, or held; an error when it cannot go.
  // Each part is kept before velmo hears it passed, and the parts of one
  // answer go out only once velmo handed over all of them: a velmod that
  // dies in between leaves the whole answer to the next, with its request
  // log line still owed.
  base::Status PassOn(const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first);
  // The velmo run ended (it logged its answer, or velmod did): what it held
  // back goes, and no log line is owed.
  void RunEnded();
  // The request log's line of an answer a velmod before this one began is
  // still owed: no velmo may run (and log) until it is written or found.
  bool LogOwed() const { return owed_.has_value(); }
  // A copy of a part went out (the outbox let it go), or was refused by its link.
  void Sent(const velmod::OutgoingFrame& frame);
  void NotSent(const velmod::OutgoingFrame& frame, const std::string& why);
  // sender acknowledged message `number`: a held twin or a waiting copy is
  // not needed, and an awaited part is delivered.
  void Acknowledged(const aprs::CallSign& sender, const std::string& number);
  // sender refused message `number`: it is not sent again.
  void Rejected(const aprs::CallSign& sender, const std::string& number);
  // What is awaited written, if it changed since it last was: once after
  // each turn, before the outbox lets the turn's copies go.
  void KeepIfChanged();
  std::size_t held() const { return copies_.held(); }
  const velmod::AnswerDelivery& delivery() const { return delivery_; }

 private:
  // Awaited, then queued in the outbox.
  base::Status Send(const velmod::AnswerCopy& copy, velmod::FrameKind kind);
  // Queued in the outbox; when it cannot be, said and due again later.
  base::Status Out(const velmod::AnswerCopy& copy, velmod::FrameKind kind);
  void CopyNotSent(const velmod::AnswerCopy& copy, const std::string& why);
  void SendDue();
  // The timer set for the next held copy or resend.
  void Schedule();
  // What is awaited written anew (said once while it cannot be).
  void Keep();
  // A line for the log, as an event.
  void Say(const std::string& line);
  // A part given up: counted as not confirmed, with why (logged when `logged`).
  void GiveUp(const velmod::AnswerCopy& copy, const std::string& why, bool logged = true);
  // A first copy of a part of the running answer: awaited and kept now,
  // held until the answer's last part is in.
  base::Status PassFirstCopy(const velmod::AnswerCopy& copy);
  // The owed log line written, unless its velmo wrote it.
  void PayOwedLine();
  void ScheduleOwedLine();

  env::Env& env_;
  KeptQuestionFile& kept_;
  const LinkSet& links_;
  Outbox& outbox_;
  velmod::EventSink& events_;
  std::string answers_path_;
  std::string request_log_;
  env::Duration velmo_time_limit_;
  velmod::AnswerCopies copies_;
  velmod::AnswerDelivery delivery_;
  env::Timer due_;
  // The answer of the velmo running: its parts' information fields in
  // order, how many it has, and the copies held until all are in.
  struct RunningAnswer {
    std::string asker;
    std::vector<std::string> infos, numbers;
    int parts = 1;
    std::vector<velmod::AnswerCopy> held;
  };
  std::optional<RunningAnswer> running_;
  // The request log's line owed for an answer whose velmo may not have
  // logged it, and by when its velmo has ended: kept with the parts
  // ("owed BY ASKER REPLY"). While the velmo runs it is this velmod's own;
  // one read at a start is paid once its velmo must have ended.
  struct OwedLine {
    std::string asker, reply;
    velmod::WallTime by;
  };
  std::optional<OwedLine> owed_;
  env::Timer log_due_;
  std::function<void(Due)> fall_due_;
  base::SaidOnce unkept_said_;
  bool unkept_ = false;  // what is awaited changed, and the file does not say so yet
};

}  // namespace velmod_runtime
