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

#include <string>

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
  AnswerOut(env::Env& env, KeptQuestionFile& kept, const LinkSet& links, Outbox& outbox, velmod::EventSink& events,
            std::string answers_path, int resends)
      : env_(env), kept_(kept), links_(links), outbox_(outbox), events_(events),
        answers_path_(std::move(answers_path)), delivery_(resends), due_(env) {}
  // At start: the parts the velmod before this one awaited; those whose
  // resends all fell due while it was down are given up, said once.
  void Load();
  // A copy of the answer to `taken` (first: the run's first to pass) on
  // its way out through its link, or held; an error when it cannot go.
  base::Status PassOn(const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first);
  // The packet did not go out over `link`: an event, the log's line made from it.
  void NotSent(const velmod::LinkId& link, const aprs::Packet& packet, const std::string& why);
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
  base::Status Send(const velmod::AnswerCopy& copy, velmod::FrameKind kind);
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

  env::Env& env_;
  KeptQuestionFile& kept_;
  const LinkSet& links_;
  Outbox& outbox_;
  velmod::EventSink& events_;
  std::string answers_path_;
  velmod::AnswerCopies copies_;
  velmod::AnswerDelivery delivery_;
  env::Timer due_;
  bool said_unkept_ = false;
  bool unkept_ = false;  // what is awaited changed, and the file does not say so yet
};

}  // namespace velmod_runtime
