/*
 * Turns an event into the words velmod shows for it: fixed names for its kind and reason, and one
 * log sentence. LogLine first has SubjectText say what the event is about, from its subject,
 * sender, link, key and number, then appends what happened according to its kind. The two choices
 * are independent, so subject and ending must read well together. Nothing here keeps state.
 * VelmodDaemon::Record logs the sentence unless it is empty.
 */
#include "velmod/core/question_event.h"

#include "base/sanitized.h"

namespace velmod {

// These names also serve as stored keys, so renaming one needs a mapping for histories that hold
// the earlier spelling, as NotTakenReasonAsNamedNow does. With no default case, compilers that
// check enum switches can point out a reason left without a name.
const char* NotTakenReasonName(NotTakenReason reason) {
  switch (reason) {
    case NotTakenReason::None: return "none";
    case NotTakenReason::CannotAnswer: return "cannot_answer";
    case NotTakenReason::LinkCannotSend: return "link_cannot_send";
    case NotTakenReason::SenderLimit: return "sender_limit";
    case NotTakenReason::QueueFull: return "queue_full";
    case NotTakenReason::AnswerNotWritable: return "answer_not_writable";
    case NotTakenReason::ChannelShare: return "channel_share";
  }
  // Reached only by a value outside the enumerators; it keeps control from running off the end of
  // the function.
  return "none";
}

// Looks only at the end of the text, so a bare name and a key with something before it are both
// converted. "x_request_not_writable" has 22 characters; dropping the last 20 leaves "x_", which
// gives "x_answer_not_writable".
std::string NotTakenReasonAsNamedNow(std::string_view kept) {
  // An answer not kept before it went was a request file for velmo not written.
  constexpr std::string_view kEarlier = "request_not_writable";
  // The suffix test also guarantees that the subtraction below cannot wrap around; other text
  // comes back unchanged.
  if (!kept.ends_with(kEarlier)) return std::string(kept);
  return std::string(kept.substr(0, kept.size() - kEarlier.size())) + NotTakenReasonName(NotTakenReason::AnswerNotWritable);
}

const char* QuestionEventName(QuestionEventKind kind) {
  switch (kind) {
    case QuestionEventKind::Taken: return "taken and acknowledged";
    case QuestionEventKind::WillRetry: return "not answered yet, will retry";
    case QuestionEventKind::GivenUp: return "given up, not answered";
    case QuestionEventKind::Answered: return "answered";
    case QuestionEventKind::Repeat: return "repeat acknowledged again";
    case QuestionEventKind::NotTaken: return "not taken";
    case QuestionEventKind::NotSent: return "message not sent";
    case QuestionEventKind::Failed: return "lookup failed";
    case QuestionEventKind::HowToAsk: return "answered with how to ask";
    case QuestionEventKind::Delivered: return "answer delivered";
    case QuestionEventKind::NotConfirmed: return "answer not confirmed";
    case QuestionEventKind::Refused: return "answer refused";
    case QuestionEventKind::Blocked: return "blocked sender";
    case QuestionEventKind::PositionAnswered: return "answered with where a station was heard";
    case QuestionEventKind::PrivacyAnswered: return "privacy request answered";
    case QuestionEventKind::NearCall: return "for a call near the station's, not answered";
    case QuestionEventKind::Note: return "note";
  }
  return "";
}

namespace {

// How the log names what the event is about.
std::string SubjectText(const QuestionEvent& e) {
  // Empty when the event has no sender, as for a beacon, whose text below therefore does not use
  // it.
  const std::string from = e.sender_text();
  const std::string on = " on " + LinkName(e.link);
  switch (e.subject) {
    case Subject::None: return "";
    // The detail is the whole line here, so this subject fits a kind for which LogLine adds
    // nothing, such as Note.
    case Subject::Line: return e.detail;
    case Subject::Heard:
      return "question heard from " + from + on + ": " + e.key +
             (e.form == station_folder::AnswerForm::Long ? " (long form)" : "");
    case Subject::Question: return "question from " + from + " " + e.key;
    case Subject::QuestionOn: return "question from " + from + on;
    // With an empty key the " for " goes too, leaving "question from SENDER" without a dangling
    // word.
    case Subject::QuestionFor: return "question from " + from + (e.key.empty() ? "" : " for " + e.key);
    case Subject::KeptQuestion:
      return "kept question from " + from + " \"" + base::Sanitized(e.heard) + "\" (heard on " + LinkName(e.link) + ")";
    case Subject::Duplicate: return "duplicate from " + from + " {" + e.number + "}" + on;
    case Subject::Blocked: return "message from " + from + on;
    case Subject::HowToAsk: return "\"" + e.heard + "\" from " + from + on;
    case Subject::NoQuestion: return "\"" + e.heard + "\" (no question) from " + from + on;
    case Subject::AnswerPart: return "the answer {" + e.number + "} to " + from;
    case Subject::Frame:
      switch (e.frame) {
        case FrameKind::Ack: return "an acknowledgement (ack" + e.number + ") to " + from;
        case FrameKind::Answer:
        // Answer and Resend read alike, so the log line alone does not tell a first copy from a
        // later one.
        case FrameKind::Resend: return "a copy of the answer to " + from;
        case FrameKind::Reply: return "velmod's reply to " + from;
        case FrameKind::Beacon: return "the beacon";
      }
      // Each frame kind returns above; this catches a value outside them, which would otherwise
      // fall through into the next subject's text.
      return "a frame";
    // The closing comma here and in the next three replies sets off the clause before LogLine's
    // ending: "how to ask, for "?" from SENDER, not sent over TNC: WHY".
    case Subject::HowToAskReply: return "how to ask, for \"" + e.heard + "\" from " + from + ",";
    case Subject::PrivacyReply: return "the answer to a privacy request from " + from + ",";
    case Subject::PositionReply: return "where " + e.key + " was heard, for " + from + ",";
    case Subject::LimitReply: return "the sender limit, for \"" + e.heard + "\" from " + from + ",";
    case Subject::AskedOfVelmod: return "\"" + base::Sanitized(e.heard) + "\" from " + from + on;
    case Subject::NearCall: return "message for " + e.key + " from " + from + on;
  }
  return "";
}

}  // namespace

std::string LogLine(const QuestionEvent& event) {
  const std::string subject = SubjectText(event);
  // An empty subject silences the log only: an event made by EventOf with logged false ends here,
  // yet Record still hands it to the recorder.
  if (subject.empty()) return "";
  switch (event.kind) {
    case QuestionEventKind::NotTaken:
      // Past the sender's limit it is acknowledged, so that the client stops.
      return subject + (event.reason == NotTakenReason::SenderLimit ? " not taken (acknowledged): "
                                                                     : " not taken (not acknowledged): ") +
             event.detail;
    case QuestionEventKind::GivenUp: return subject + " given up: " + event.detail;
    case QuestionEventKind::WillRetry: return subject + " not answered yet: " + event.detail;
    case QuestionEventKind::HowToAsk: return subject + ": answered with how to ask";
    case QuestionEventKind::PositionAnswered:
      return subject + ": answered with where " + event.key + " was heard: " + base::Sanitized(event.detail);
    case QuestionEventKind::PrivacyAnswered: return subject + ": answered: " + base::Sanitized(event.detail);
    case QuestionEventKind::NearCall: return subject + " not answered: " + event.detail;
    case QuestionEventKind::Delivered: return subject + " delivered: " + event.detail;
    case QuestionEventKind::NotConfirmed: return subject + " not confirmed: " + event.detail;
    case QuestionEventKind::Refused: return subject + " refused: " + event.detail;
    case QuestionEventKind::Taken:
    // The subject is the full line. A Note's detail is already its subject, so appending it would
    // print it twice.
    case QuestionEventKind::Note: return subject;
    // No colon is added, because the detail built by NotSentEvent already begins with "not sent
    // over LINK: ".
    case QuestionEventKind::NotSent: return subject + " " + event.detail;
    case QuestionEventKind::Answered:
      // A question's detail is its answer, for the page; the log said it.
      if (event.subject == Subject::Question) return subject + " answered: on the air, and in the request log";
      return subject + ": " + event.detail;
    case QuestionEventKind::Failed: return subject + " not answered: " + event.detail;
    // Repeat and Blocked come here. A new kind would too, without a compiler warning, so check
    // that "SUBJECT: DETAIL" suits it.
    default: return subject + ": " + event.detail;
  }
}

}  // namespace velmod
