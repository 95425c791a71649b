// The copies of velmo's answers on their way out: each through the link of
// its question, the question kept as being answered before its first copy
// goes (a velmod that dies after it never answers it a second time), an
// APRS-IS twin held by velmod::AnswerCopies until it is due or the asker
// acknowledged, and a copy that did not go out told as an event. A velmo
// run hands its copies here with its own link; nothing goes up to the
// daemon and back.
#pragma once

#include <string>

#include "env/env.h"
#include "velmod/answer_copies.h"
#include "velmod/listener_actions.h"
#include "velmod/taken_question.h"
#include "velmod_runtime/kept_question_file.h"
#include "velmod_runtime/link.h"

namespace velmod_runtime {

class AnswerOut {
 public:
  // events: where what happened goes (the daemon's page and log).
  AnswerOut(env::Env& env, KeptQuestionFile& kept, velmod::ListenerActions& events)
      : env_(env), kept_(kept), events_(events), due_(env) {}

  // The links a held copy goes out on when it is due (null: none).
  void SetLinks(Link* radio, Link* aprs_is) {
    radio_ = radio;
    aprs_is_ = aprs_is;
  }
  // A copy of the answer to `taken` (first: the run's first to pass) out
  // through `link` now, or held; an error when it did not go out.
  base::Status PassOn(Link& link, const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first);
  // The packet did not go out over `via`: an event, the log's line made from it.
  void NotSent(velmod::Via via, const aprs::Packet& packet, const std::string& why);
  void Acknowledged(const aprs::CallSign& sender, const std::string& number) {
    copies_.Acknowledged(sender, number, env_.Now());
  }
  std::size_t held() const { return copies_.held(); }

 private:
  base::Status Send(Link& link, const velmod::AnswerCopy& copy);
  void SendDue();

  env::Env& env_;
  KeptQuestionFile& kept_;
  velmod::ListenerActions& events_;
  velmod::AnswerCopies copies_;
  Link* radio_ = nullptr;
  Link* aprs_is_ = nullptr;
  env::Timer due_;
};

}  // namespace velmod_runtime
