#include "velmod/listener.h"

#include "aprs/aprs_message.h"
#include "stationdb/cp1252.h"
#include "velmod/question.h"

namespace velmod {

Listener::Listener(std::string station_call, ListenerActions& actions)
    : station_call_(stationdb::UpperCp1252(station_call)), actions_(actions) {}

bool Listener::IsRepeat(const std::string& sender, const std::string& number, TimePoint now) {
  for (auto it = recent_.begin(); it != recent_.end();) {
    it = now - it->second >= RepeatWindow ? recent_.erase(it) : std::next(it);
  }
  const auto key = std::make_pair(sender, number);
  if (recent_.contains(key)) return true;
  recent_[key] = now;
  return false;
}

void Listener::OnFrame(const aprs::Ax25Frame& frame, TimePoint now, const std::string& heard_at) {
  if (shut_down_ || !frame.is_ui()) return;
  const auto message = aprs::ParseAprsMessage(frame.info);
  if (!message || stationdb::UpperCp1252(message->addressee) != station_call_) return;
  if (stationdb::UpperCp1252(frame.source) == station_call_ || message->is_ack_or_reject) return;

  const std::string sender = frame.source;
  const std::string heard = station::Sanitized(message->text);
  if (message->number) {
    const bool sent = actions_.SendMessage(aprs::AckMessage(sender, *message->number));
    actions_.Report(std::string(sent ? "acknowledged " : "could not acknowledge ") + sender + " {" +
                    *message->number + "}");
    if (IsRepeat(sender, *message->number, now)) {
      actions_.Report("duplicate from " + sender + " {" + *message->number + "}: not answered again");
      return;
    }
  }
  const Question question = ParseQuestion(message->text);
  if (question.key.empty()) {
    actions_.Report("empty question from " + sender + ": nothing to look up");
    return;
  }
  if (queue_.size() >= MaxQueuedQuestions) {
    actions_.Report("queue full: question from " + sender + " for " + station::Sanitized(question.key) + " dropped");
    return;
  }
  actions_.Report("question heard from " + sender + ": " + station::Sanitized(question.key) +
                  (question.long_form ? " (long form)" : ""));
  queue_.push_back(station::HeardQuestion{sender, heard, station::Sanitized(question.key), question.long_form, heard_at});
  StartNext(now);
}

void Listener::StartNext(TimePoint now) {
  while (!running_ && !queue_.empty()) {
    station::HeardQuestion next = std::move(queue_.front());
    queue_.pop_front();
    if (actions_.StartVelmo(next)) {
      running_ = true;
      running_for_ = next.sender + " " + next.key;
      started_ = now;
      stop_stage_ = 0;
      actions_.Report("velmo started for " + running_for_);
    } else {
      actions_.Report("velmo could not be started for " + next.sender + " " + next.key);
    }
  }
}

void Listener::OnVelmoEnded(const std::string& how, TimePoint now) {
  if (!running_) return;
  running_ = false;
  actions_.Report("velmo for " + running_for_ + " " + how);
  if (!shut_down_) StartNext(now);
}

void Listener::OnTick(TimePoint now) {
  if (!running_) return;
  if (stop_stage_ == 0 && now - started_ >= VelmoTimeLimit) {
    stop_stage_ = 1;
    actions_.Report("velmo for " + running_for_ + " still runs after a minute: stopping it");
    actions_.StopVelmo(false);
  } else if (stop_stage_ == 1 && now - started_ >= VelmoTimeLimit + VelmoKillGrace) {
    stop_stage_ = 2;
    actions_.StopVelmo(true);
  }
}

void Listener::Shutdown() {
  shut_down_ = true;
  if (!queue_.empty()) actions_.Report(std::to_string(queue_.size()) + " queued question(s) dropped at shutdown");
  queue_.clear();
}

}  // namespace velmod
