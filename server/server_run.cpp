#include "server/server_run.h"

#include <exception>
#include <random>

#include "server/lookup.h"
#include "server/reply_message.h"
#include "server/request_log.h"
#include "stationdb/file_error.h"

namespace server {
namespace {

// A timer interval of 0 stops a timer, so a configured delay of 0 ("at once")
// becomes the shortest interval that still fires.
int TimerInterval(int delay_ms) { return delay_ms > 0 ? delay_ms : 1; }

}  // namespace

ServerRun::ServerRun(RunConfig config, FrontEnd& ui, RunHost& host, EngineLink& link, Clock& clock)
    : config_(std::move(config)), ui_(ui), host_(host), link_(link), clock_(clock) {}

void ServerRun::Form_Load() {
  if (phase_ != RunPhase::NotStarted) return;
  phase_ = RunPhase::WaitingToStart;
  host_.SetTimerInterval(RunTimer::Timer1, TimerInterval(config_.start_delay_ms));
}

void ServerRun::OnTimer(RunTimer timer) {
  if (timer == RunTimer::Timer1) {
    Timer1_Timer();
  } else {
    Timer2_Timer();
  }
}

void ServerRun::Timer1_Timer() {
  // Timer1 keeps ticking until the end of this handler; a tick that falls due
  // while the failure message waits must not start the first pass again.
  if (phase_ != RunPhase::WaitingToStart) return;
  phase_ = RunPhase::FirstPass;
  try {
    settings_ = ReadSettings(config_.folder.settings());
    RequestLines_ = ReadRequestLines(config_.folder.request());
    for (std::size_t n = 1; n <= RequestLines_.filled; ++n) ui_.AddListEntry(RequestLines_.slot(n));

    if (link_.AGWStartPoll(settings_.RegisterName, AppName) == 0) ui_.ShowEngineFailure();

    const LookupOutcome outcome = sg(LookupInput{config_.key, settings_.OwnerCall, RequestLines_.slot(1),
                                                 RequestLines_.slot(4), config_.folder.stations(),
                                                 config_.folder.log()});
    ReplyText_ = outcome.ReplyText;
    if (outcome.shown) ui_.AddListEntry(ReplyText_);
  } catch (const std::exception& error) {  // a file problem (FileError) above all
    Stop(error.what());
    return;
  }

  const std::string addressee = Addressee(RequestLines_.slot(1));
  SendAddress_ = ExtendedSendAddress(settings_.SendAddress, RequestLines_.slot(3));
  std::mt19937_64 generator(clock_.Seed());
  const int MessageNumber = std::uniform_int_distribution<int>(MessageNumberMin, MessageNumberMax)(generator);
  ReplyMessage_ = ReplyMessage(addressee, ReplyText_, MessageNumber);

  link_.AGWPutData(SendAddress_, ReplyMessage_, SendKindV, static_cast<std::int32_t>(ReplyMessage_.size()), 0);

  host_.SetTimerInterval(RunTimer::Timer1, 0);
  host_.SetTimerInterval(RunTimer::Timer2, TimerInterval(config_.resend_delay_ms));
  phase_ = RunPhase::WaitingToResend;
}

void ServerRun::Timer2_Timer() {
  if (phase_ != RunPhase::WaitingToResend) return;
  phase_ = RunPhase::FinalPass;
  host_.SetTimerInterval(RunTimer::Timer2, 0);
  link_.AGWPutData(SendAddress_, ReplyMessage_, SendKindV, static_cast<std::int32_t>(ReplyMessage_.size()), 0);
  CloseLink();
  try {
    const std::string date = clock_.DateText();
    const std::string time = clock_.TimeText();
    AppendRequestLogLine(config_.folder.log(), RequestLogLine(date, time, RequestLines_.slot(1), ReplyText_));
  } catch (const std::exception& error) {
    Stop(error.what());
    return;
  }
  phase_ = RunPhase::Ended;
  host_.EndProcess(ExitCompleted);
}

void ServerRun::Form_Unload(int status) {
  // The window can be closed only while the run waits; the message box keeps
  // it from taking input during the first pass.
  if (phase_ != RunPhase::WaitingToStart && phase_ != RunPhase::WaitingToResend) return;
  End(status, nullptr);
}

void ServerRun::CloseLink() {
  if (link_closed_) return;
  link_closed_ = true;
  link_.AGWClose();
}

void ServerRun::Stop(const std::string& error) { End(ExitRunError, &error); }

void ServerRun::End(int status, const std::string* error) {
  host_.SetTimerInterval(RunTimer::Timer1, 0);
  host_.SetTimerInterval(RunTimer::Timer2, 0);
  CloseLink();
  phase_ = RunPhase::Ended;
  if (error) ui_.ShowRunError(*error);
  host_.EndProcess(status);
}

}  // namespace server
