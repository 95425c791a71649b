// One run of velmo: the handlers of the list window `Form1`, driven by its
// two one-shot timers. A run answers one question: it waits, reads the
// settings and the request, registers with the packet engine, looks the key
// up, sends the answer twice, closes the link, logs the run and ends.
#pragma once

#include <string>

#include "server/run_files.h"
#include "server/run_ports.h"
#include "server/station_folder.h"

namespace server {

inline constexpr int DefaultStartDelayMs = 10000;
inline constexpr int DefaultResendDelayMs = 5000;
inline constexpr const char* AppName = "VELMO";
inline constexpr std::int32_t SendKindV = 86;  // "V": unproto through digipeaters

// Exit statuses of a run.
inline constexpr int ExitCompleted = 0;
inline constexpr int ExitRunError = 1;

struct RunConfig {
  StationFolder folder;
  std::string key;  // windows-1252, untrimmed
  int start_delay_ms = DefaultStartDelayMs;
  int resend_delay_ms = DefaultResendDelayMs;
};

enum class RunPhase { NotStarted, WaitingToStart, FirstPass, WaitingToResend, FinalPass, Ended };

class ServerRun : public RunEvents {
 public:
  ServerRun(RunConfig config, FrontEnd& ui, RunHost& host, EngineLink& link, Clock& clock);

  void Form_Load();
  void Timer1_Timer();
  void Timer2_Timer();
  void Form_Unload(int status);

  void OnTimer(RunTimer timer) override;
  void OnClose(int status) override { Form_Unload(status); }

  RunPhase phase() const { return phase_; }
  const std::string& reply_message() const { return ReplyMessage_; }

 private:
  void CloseLink();
  void Stop(const std::string& error);
  // Every early way out: timers stopped, the link closed once, the error
  // (if any) shown, the process ended.
  void End(int status, const std::string* error);

  RunConfig config_;
  FrontEnd& ui_;
  RunHost& host_;
  EngineLink& link_;
  Clock& clock_;
  RunPhase phase_ = RunPhase::NotStarted;
  bool link_closed_ = false;

  Settings settings_;
  RequestLines RequestLines_;
  std::string SendAddress_;
  std::string ReplyText_;
  std::string ReplyMessage_;
};

}  // namespace server
