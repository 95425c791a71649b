// One run of velmo, which answers one question: it waits, reads the settings
// and the request, registers with the packet engine, looks the key up, sends
// the answer twice, closes the link, logs the run and ends. The event loop
// calls its handlers; the run keeps every value of the question until the
// process ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "station_folder/request_reader.h"
#include "station_folder/settings.h"
#include "station_folder/station_folder.h"
#include "velmo/run_options.h"
#include "velmo/run_ports.h"

namespace velmo {

// The application name handed to the engine with the registration.
inline constexpr const char* AppName = "VELMO";

struct RunConfig {
  station_folder::StationFolder folder;
  std::string key;  // windows-1252, untrimmed
  int start_delay_ms = DefaultStartDelayMs;
  int resend_delay_ms = DefaultResendDelayMs;
  // When set, the settings' call sign must be this one (the call the
  // question was asked of), or the run stops with nothing sent.
  std::string station_call_sign;
  // The answer's text on the air; the window, the terminal and the log show
  // and keep it in windows-1252 whatever this is.
  AirText air_text = AirText::Utf8;
  // The long form never given (no postal address on the air).
  bool short_form_only = false;
  // The first part's message number (velmod counts them per asker);
  // unset: drawn from 1 to 20.
  std::optional<int> message_number;
  // The question's number when it came in the reply-ack form.
  std::string reply_ack;
  // The most characters of one message the asker's screen shows.
  std::size_t part_chars = aprs::MaxMessageTextChars;
};

enum class RunPhase { NotStarted, WaitingToStart, FirstPass, WaitingToResend, FinalPass, Ended };

class QuestionRun : public RunEvents {
 public:
  QuestionRun(RunConfig config, FrontEnd& ui, RunHost& host, EngineLink& link, RunClock& clock);

  // Sets the start delay going; nothing else happens until it elapses.
  void Start();
  // The first pass: reads the settings and the request, registers with the
  // engine, finds the answer and sends it once; then sets the resend delay.
  // A file problem ends the run (ExitFileProblem) with nothing sent.
  void OnStartDelayElapsed();
  // The final pass: the second send, the link closed, the log line, the
  // end. When registering failed or neither send reached the engine, the
  // run ends with ExitNotSent and nothing is logged.
  void OnResendDelayElapsed();
  // Closing while the run waits: the link is closed, nothing more is sent or
  // logged, and the process ends with status. In the first pass (a message
  // box may be up, taken down by the front end) the run ends with status
  // as soon as the pass has read what it reads, before anything is sent.
  void Close(int status);

  void OnTimer(RunTimer timer) override;
  void OnClose(int status) override { Close(status); }

  RunPhase phase() const { return phase_; }

 private:
  // Reads the settings and the request, registers, and finds the answer;
  // the error names the file or value that stopped the run.
  base::Status PrepareAnswer();
  // Hands every part of the reply to the engine once, in order, noting
  // whether any got there.
  void SendReply();
  void CloseLink();
  // Every early way out: timers stopped, the link closed once, the error
  // (if any) shown, the process ended.
  void End(int status, const std::string* error);

  RunConfig config_;
  FrontEnd& ui_;
  RunHost& host_;
  EngineLink& link_;
  RunClock& clock_;
  RunPhase phase_ = RunPhase::NotStarted;
  bool link_closed_ = false;
  bool registered_ = false;
  bool reached_engine_ = false;
  std::optional<int> closed_in_pass_;  // the status of a close that came during the first pass

  station_folder::Settings settings_;
  station_folder::RequestLines request_;
  std::string send_address_;
  std::string reply_text_;
  std::vector<std::string> reply_messages_;  // one per part
};

}  // namespace velmo
