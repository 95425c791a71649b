// What velmod's decisions (listener.h, answer_scheduler.h) ask of the
// daemon around them: send, write and start, report and show.
#pragma once

#include <string>

#include "aprs/call_sign.h"
#include "base/result.h"
#include "station_folder/request_writer.h"
#include "velmod/question_event.h"
#include "velmod/taken_question.h"
#include "velmod/via.h"

namespace velmod {

class ListenerActions {
 public:
  virtual ~ListenerActions() = default;
  // Sends an APRS message (the info field: an ack, how to ask) from the
  // station over the link `via`, on its radio port `channel`. It goes out
  // at the end of the turn, after what the turn kept (Keep) is written; an
  // error when that link cannot send now.
  virtual base::Status SendMessage(Via via, int channel, const std::string& info) = 0;
  // Why the link `via` cannot carry acks and answers now; empty when it
  // can. Asked of the link itself each time, never remembered.
  virtual std::string WhyLinkCannotSend(Via via) const = 0;
  // Whether the question's request file can be written now (it is written
  // aside and dropped): a question that could not be answered is not
  // taken. Nothing is kept open.
  virtual base::Status CheckRequestWritable(const station_folder::HeardQuestion& question) = 0;
  // Keeps a question about to be acknowledged where a restart finds it
  // (written through before the ack goes out); an error when it cannot be
  // kept, and then it is not taken.
  virtual base::Status Keep(const TakenQuestion& taken) = 0;
  // The question is settled (answered, failed or given up): no longer kept.
  virtual void Settled(const TakenQuestion& /*taken*/) {}
  // Writes the question's request file, puts it in place and starts velmo
  // for it, answering from taken.asked_of over taken.via; the daemon keeps
  // the run and hands `taken` back when velmo ends. An error when either
  // step failed.
  virtual base::Status StartVelmo(const TakenQuestion& taken) = 0;
  // Whether the velmo started last still runs: the one place that knows.
  virtual bool VelmoRunning() const = 0;
  // One line of the daemon's log, windows-1252.
  virtual void Report(const std::string& line) = 0;
  // What happened to a question: shown on the page, and logged
  // (LogLine) when it has a subject.
  virtual void OnEvent(const QuestionEvent& event) = 0;
  // sender acknowledged message `number` of this station (an answer).
  virtual void OnAcknowledged(const aprs::CallSign& /*sender*/, const std::string& /*number*/) {}
};

// The event of `kind` for a taken question; logged as "question from WHO ..."
// unless unlogged.
inline QuestionEvent EventOf(QuestionEventKind kind, const TakenQuestion& taken, const std::string& detail,
                             bool logged = true) {
  return {kind, taken.question.sender, taken.question.heard, detail, taken.via,
          logged ? "question from " + taken.who() : ""};
}

}  // namespace velmod
