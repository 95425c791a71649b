// The listener's own answers: how to ask, to "?" and to what is no
// question, and the sender's limit, to a question past it.
#include <algorithm>

#include "base/sanitized.h"
#include "velmod/questions/listener.h"
#include "velmod/questions/listener_text.h"
#include "velmod/questions/question.h"
#include "velmod/core/time_text.h"

namespace velmod {
namespace {

// "90 s", "10 min", "2 h": a span as short as a message needs it.
std::string ShortSpan(std::chrono::steady_clock::duration span) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(span).count();
  if (seconds < 120) return std::to_string(std::max<long long>(seconds, 1)) + " s";
  const long long minutes = (seconds + 59) / 60;
  return minutes < 120 ? std::to_string(minutes) + " min" : std::to_string((minutes + 59) / 60) + " h";
}

}  // namespace

void Listener::AnswerHowToAsk(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now) {
  // No lookup, no log line: velmod answers it itself, acknowledged and
  // numbered as any answer, on the link it came by.
  const std::string heard = HeardText(message.text);
  Count(sender, message.number, heard, now);
  if (message.number) Acknowledge(sender, message, now);
  // The sender has been told how to ask: what follows that is no question
  // is only acknowledged for a while.
  (void)usage_replied_.First(sender.text(), now);
  Reply(SendReply{link_, sender, HowToAskText, Subject::HowToAskReply, heard, "", ReplyAckOf(message)}, now);
  Do(QuestionEvent{QuestionEventKind::HowToAsk, sender, heard, "", link_, Subject::HowToAsk});
}

void Listener::OnNoQuestion(const aprs::CallSign& sender, const aprs::AprsMessage& message, TimePoint now) {
  const std::string heard = HeardText(message.text);
  Count(sender, message.number, heard, now);
  if (message.number) Acknowledge(sender, message, now);
  if (!usage_replied_.First(sender.text(), now)) {
    return Do(Note("\"" + heard + "\" from " + sender.text() + " on " + LinkName(link_) +
                   " is no question: acknowledged only (told how to ask within " + DurationText(UsageReplyWindow) +
                   ")"));
  }
  Reply(SendReply{link_, sender, HowToAskText, Subject::HowToAskReply, heard, "", ReplyAckOf(message)}, now);
  Do(QuestionEvent{QuestionEventKind::HowToAsk, sender, heard, "", link_, Subject::NoQuestion});
}

bool Listener::AnswersAtOnce(const aprs::CallSign& sender, TimePoint now) const {
  const auto latest = view_.LatestMessageTo(sender);
  return latest && now >= *latest && now - *latest < MachineReplyTime;
}

void Listener::OverLimit(const aprs::CallSign& sender, const aprs::AprsMessage& message, const std::string& key,
                         TimePoint now) {
  const std::string heard = HeardText(message.text);
  const std::string limit = std::to_string(limits_.sender_limit) +
                            (limits_.sender_limit == 1 ? " question" : " questions") + " within " +
                            DurationText(limits_.sender_window);
  // Not remembered, so that the same question asked once the window has
  // passed is taken; a copy a digipeater repeats gets no second ack.
  if (message.number && !memory_.AckedLately(link_, sender, message.ack_id, now)) Acknowledge(sender, message, now);
  const bool tell = QueueHasRoom() && limit_told_.First(sender.text(), now);
  QuestionEvent event{QuestionEventKind::NotTaken, sender, heard,
                      limit + " from " + sender.text() + " already" +
                          (tell ? ", told when to ask again" : ", told so within the window"),
                      link_, Subject::QuestionFor, NotTakenReason::SenderLimit};
  event.key = key;
  Do(std::move(event));
  if (!tell) return;
  const std::string text = "QTH: at most " + std::to_string(limits_.sender_limit) + " questions per " +
                           ShortSpan(limits_.sender_window) + "; ask again in " +
                           ShortSpan(sender_limit_.FreeAt(sender.text(), now) - now);
  Do(SendReply{link_, sender, text, Subject::LimitReply, heard, "", ReplyAckOf(message)});
}

}  // namespace velmod
