// The copies of velmo's answers on their way out: each through the link of
// its question, on its radio port, the question kept as being answered
// before its first copy goes (a velmod that dies after it never answers it
// a second time), an APRS-IS twin held by velmod::AnswerCopies until it is
// due or the asker acknowledged, every part awaited until the asker
// acknowledges it and sent again while it is not (velmod::AnswerDelivery,
// kept in rcommand/velmod-answers.txt), and a copy that did not go out
// told as an event. A velmo run hands its copies here with its own link;
// nothing goes up to the daemon and back.
#pragma once

#include <string>

#include "env/env.h"
#include "velmod/answer_copies.h"
#include "velmod/answer_delivery.h"
#include "velmod/listener_actions.h"
#include "velmod/taken_question.h"
#include "velmod_runtime/kept_question_file.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

class AnswerOut {
 public:
  // events: where what happened goes (the daemon's page and log);
  // answers_path: where the parts awaiting an ack are kept; resends: how
  // often one goes out again.
  AnswerOut(env::Env& env, KeptQuestionFile& kept, velmod::ListenerActions& events, std::string answers_path,
            int resends)
      : env_(env), kept_(kept), events_(events), answers_path_(std::move(answers_path)), delivery_(resends),
        due_(env) {}

  // The links a held copy or a resend goes out on when it is due (null: none).
  void SetLinks(Link* radio, Link* aprs_is) {
    radio_ = radio;
    aprs_is_ = aprs_is;
  }
  // At start: the parts the velmod before this one awaited.
  void Load();
  // A copy of the answer to `taken` (first: the run's first to pass) out
  // through `link` now, or held; an error when it did not go out.
  base::Status PassOn(Link& link, const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first);
  // The packet did not go out over `via`: an event, the log's line made from it.
  void NotSent(velmod::Via via, const aprs::Packet& packet, const std::string& why);
  // sender acknowledged message `number`: a held twin is not needed, and
  // an awaited part is delivered.
  void Acknowledged(const aprs::CallSign& sender, const std::string& number);
  std::size_t held() const { return copies_.held(); }
  const velmod::AnswerDelivery& delivery() const { return delivery_; }

 private:
  base::Status Send(Link& link, const velmod::AnswerCopy& copy);
  Link* LinkFor(velmod::Via via) const { return via == velmod::Via::Radio ? radio_ : aprs_is_; }
  void SendDue();
  // The timer set for the next held copy or resend.
  void Schedule();
  // What is awaited written anew (said once while it cannot be).
  void Keep();

  env::Env& env_;
  KeptQuestionFile& kept_;
  velmod::ListenerActions& events_;
  std::string answers_path_;
  velmod::AnswerCopies copies_;
  velmod::AnswerDelivery delivery_;
  Link* radio_ = nullptr;
  Link* aprs_is_ = nullptr;
  env::Timer due_;
  bool said_unkept_ = false;
};

}  // namespace velmod_runtime
