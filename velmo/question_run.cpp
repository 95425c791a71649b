/*
 * Drives one question through a timed state machine: a start delay, a first pass that prepares and
 * sends the answer, a resend delay, and a final pass that sends again and writes the log. The
 * phase decides which timer ticks and closes count, so a handler called at the wrong moment does
 * nothing or is put off. PrepareAnswer fills the fields that SendReply and the final pass read
 * later.
 */
#include "velmo/question_run.h"

#include <random>

#include "aprs/call_sign.h"
#include "engine/agw_frame.h"
#include "station_folder/request_log.h"
#include "station_folder/text_file.h"
#include "base/cp1252.h"
#include "velmo/answer_messages.h"
#include "velmo/exit_status.h"
#include "velmo/lookup.h"
#include "velmo/reply_message.h"

namespace velmo {
namespace {

// A timer interval of 0 stops a timer, so a configured delay of 0 ("at once")
// becomes the shortest interval that still fires.
int TimerInterval(int delay_ms) { return delay_ms > 0 ? delay_ms : 1; }

constexpr auto kSendKind = static_cast<std::int32_t>(engine::FrameKind::SendUnprotoVia);

}  // namespace

QuestionRun::QuestionRun(RunConfig config, FrontEnd& ui, RunHost& host, EngineLink& link, RunClock& clock)
    : config_(std::move(config)), ui_(ui), host_(host), link_(link), clock_(clock) {}

void QuestionRun::Start() {
  if (phase_ != RunPhase::NotStarted) return;
  phase_ = RunPhase::WaitingToStart;
  host_.SetTimerInterval(RunTimer::StartDelay, TimerInterval(config_.start_delay_ms));
}

void QuestionRun::OnTimer(RunTimer timer) {
  if (timer == RunTimer::StartDelay) {
    OnStartDelayElapsed();
  } else {
    OnResendDelayElapsed();
  }
}

void QuestionRun::OnStartDelayElapsed() {
  // The start timer keeps ticking until the end of this pass; a tick that
  // falls due while the failure message waits must not start it again.
  if (phase_ != RunPhase::WaitingToStart) return;
  // Set before PrepareAnswer, so that a close arriving while it runs is kept by Close instead of
  // ending the run under it.
  phase_ = RunPhase::FirstPass;
  if (const auto prepared = PrepareAnswer(); !prepared) {
    End(ExitFileProblem, &prepared.error().message());
    return;
  }
  if (closed_in_pass_) {
    End(*closed_in_pass_, nullptr);
    return;
  }

  AnswerNumbering numbering;
  if (config_.message_number) {
    numbering.first = *config_.message_number;
    numbering.max = HandedMessageNumberMax;
  } else {
    std::mt19937_64 generator(clock_.Seed());
    numbering.first = std::uniform_int_distribution<int>(MessageNumberMin, MessageNumberMax)(generator);
  }
  numbering.reply_ack = config_.reply_ack;
  // Built once and kept, so the second send repeats the same texts with the same message numbers.
  reply_messages_ = AnswerMessages(request_.asking_station(), reply_text_, config_.air_text, numbering,
                                   config_.part_chars);

  SendReply();

  // The start timer repeats, so it is stopped here; the resend delay is counted from the end of
  // the first send.
  host_.SetTimerInterval(RunTimer::StartDelay, 0);
  host_.SetTimerInterval(RunTimer::ResendDelay, TimerInterval(config_.resend_delay_ms));
  phase_ = RunPhase::WaitingToResend;
}

base::Status QuestionRun::PrepareAnswer() {
  auto settings = station_folder::ReadSettings(config_.folder.settings());
  if (!settings) return settings.error();
  settings_ = std::move(*settings);
  // An empty call in the config skips this check. A settings line that is no call sign normalizes
  // to nothing, which is unequal too, and stops the run.
  if (!config_.station_call_sign.empty() &&
      aprs::NormalizeCallSign(settings_.station_call_sign) != config_.station_call_sign) {
    return base::Error(station_folder::ShownPath(config_.folder.settings()) + ": line 1 is " +
                       base::Cp1252ToUtf8(settings_.station_call_sign) +
                       ", but the question was asked of " + config_.station_call_sign + "; it is not answered from " +
                       "another call sign");
  }
  auto request = station_folder::ReadRequestLines(config_.folder.request());
  if (!request) return request.error();
  request_ = std::move(*request);
  send_address_ = ExtendedSendAddress(settings_.send_address, request_.extra_digipeater());
  if (const auto path = aprs::ParseAddressText(send_address_); !path) {
    // The settings' path is valid, so the request's extra digipeater broke it.
    return base::Error(config_.folder.request() + ": the extra digipeater \"" +
                       base::Cp1252ToUtf8(request_.extra_digipeater()) +
                       "\" makes no valid path: " + base::Cp1252ToUtf8(path.error().message()));
  }
  for (std::size_t n = 0; n < request_.filled; ++n) ui_.AddListEntry(request_.data_lines[n]);

  // A failed registration does not stop the pass: the answer is still looked up and handed over,
  // and the final pass turns the failure into ExitNotSent.
  registered_ = link_.AGWStartPoll(settings_.station_call_sign, AppName) != 0;
  if (!registered_) ui_.ShowEngineFailure();

  // The members are filled by position and, apart from short_form_only, are strings, so the order
  // here must follow LookupInput: two swapped strings would still compile.
  const auto outcome = FindAnswer(LookupInput{config_.key, settings_.owner_call_sign, request_.asking_station(),
                                              request_.reply_style(), config_.folder.stations(), config_.folder.log(),
                                              config_.short_form_only, config_.folder.privacy(),
                                              config_.folder.log_removed()});
  if (!outcome) return outcome.error();
  reply_text_ = outcome->reply_text;
  if (outcome->shown) ui_.AddListEntry(reply_text_);
  return base::Ok();
}

void QuestionRun::OnResendDelayElapsed() {
  if (phase_ != RunPhase::WaitingToResend) return;
  phase_ = RunPhase::FinalPass;
  host_.SetTimerInterval(RunTimer::ResendDelay, 0);
  SendReply();
  CloseLink();
  // reached_engine_ covers both sends: with two parts sent twice, one accepted hand-over out of
  // four is enough for the log line.
  if (!registered_ || !reached_engine_) {
    // Only an answer that went out is logged: the log and the count hold
    // answered questions. An unreachable engine has been shown already.
    const std::string why = "the answer did not reach the packet engine; the request is not logged";
    End(ExitNotSent, registered_ ? &why : nullptr);
    return;
  }
  const std::string date = clock_.DateText();
  const std::string time = clock_.TimeText();
  if (const auto logged = station_folder::AppendRequestLogLine(
          config_.folder.log(), station_folder::RequestLogLine(date, time, request_.asking_station(), reply_text_));
      !logged) {
    End(ExitFileProblem, &logged.error().message());
    return;
  }
  // End is not needed here: both timers are already stopped and the link is closed.
  phase_ = RunPhase::Ended;
  host_.EndProcess(ExitCompleted);
}

void QuestionRun::SendReply() {
  for (const auto& message : reply_messages_) {
    const auto handed_over =
        link_.AGWPutData(send_address_, message, kSendKind, static_cast<std::int32_t>(message.size()), 0);
    // Nonzero counts as handed over. The flag is never reset, and a refused part does not keep the
    // next ones from being tried.
    if (handed_over != 0) reached_engine_ = true;
  }
}

void QuestionRun::Close(int status) {
  // A signal during the first pass (the engine failure box may wait for OK)
  // ends the run once the pass is back, before it sends.
  if (phase_ == RunPhase::FirstPass) {
    if (!closed_in_pass_) closed_in_pass_ = status;
    return;
  }
  // A close before Start, during the final pass or after the end is ignored, so the process is not
  // ended twice.
  if (phase_ != RunPhase::WaitingToStart && phase_ != RunPhase::WaitingToResend) return;
  End(status, nullptr);
}

void QuestionRun::CloseLink() {
  if (link_closed_) return;
  link_closed_ = true;
  link_.AGWClose();
}

void QuestionRun::End(int status, const std::string* error) {
  host_.SetTimerInterval(RunTimer::StartDelay, 0);
  host_.SetTimerInterval(RunTimer::ResendDelay, 0);
  CloseLink();
  // Set before the error is shown: a tick or close that arrives while the message is up finds the
  // run ended and does nothing.
  phase_ = RunPhase::Ended;
  if (error) ui_.ShowRunError(*error);
  host_.EndProcess(status);
}

}  // namespace velmo
