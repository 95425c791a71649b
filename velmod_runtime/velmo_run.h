// The one velmo velmod runs at a time, from its start to its ending, in one
// place: its process, the stream handed to it at its start (velmod is
// velmo's packet engine; no port is listened on, so no other program can
// speak in velmo's place), its time limit, and what it hands over.
//
// What velmo hands over is checked before anything goes out in the
// station's name: a registration only of the call the question was asked
// of, while the question's link can send; then at most the two copies of
// one answer, from that call, to the asker, through the path of the
// station's settings, each an APRS message: at most two copies of each of
// at most velmod::MaxAnswerParts parts, each part numbered of its own. Anything else is dropped, and
// said once per run. Each UI frame is answered on the stream with whether
// it was passed on (engine::PassedOnAnswerFrame), so that velmo logs an
// answer only when a copy of it went to the link.
#pragma once

#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "aprs/aprs_message.h"
#include "base/said_once.h"
#include "engine/agw_frame.h"
#include "engine/frame_reader.h"
#include "env/buffered_stream.h"
#include "env/env.h"
#include "velmod/answer_copies.h"
#include "velmod/answer_numbers.h"
#include "velmod/decision.h"
#include "velmod/question_event.h"
#include "velmod/taken_question.h"
#include "velmod/velmo_ending.h"
#include "velmod_runtime/link_set.h"

namespace velmod_runtime {

// The most copies of each part of its answer a velmo sends.
inline constexpr int MaxAnswerCopies = 2;

class VelmoRun {
 public:
  struct Limits {
    std::chrono::milliseconds time_limit{60000};
    std::chrono::seconds kill_grace{5};
  };

  // Where each copy of the answer that passed the checks goes (first: the
  // run's first): velmod's answer half, which sends it on the question's
  // link.
  using HandOver = std::function<void(const velmod::AnswerCopy& copy, bool first)>;
  // links: velmod's, asked whether the question's (taken.link) can send;
  // path: the path of the station's settings, which velmo's answer must
  // take; events: where what happens to the question goes, the log's
  // lines too.
  VelmoRun(env::Env& env, velmod::TakenQuestion taken, const LinkSet& links, aprs::AddressPath path,
           env::StartedProcess started, Limits limits, HandOver hand_over, velmod::EventSink& events);
  ~VelmoRun();

  // How velmo ended, once it has; what it sent before is handled first.
  // What velmod passed on decides, not velmo's status alone: an ending that
  // says answered while none of its answer went out is no answer (run
  // again); a velmo killed before any copy went out is run again; one that
  // ended otherwise after a copy went out (killed between its copies, or
  // stalled past its wait for velmod) answered, and velmod writes the
  // request log's line it did not.
  std::optional<velmod::VelmoEnding> Reap();
  // The request log's line velmod writes for a velmo that ended without
  // logging after its answer went out (Reap said so), once.
  std::optional<velmod::LogAnswer> TakeOwedLine() { return std::exchange(owed_line_, std::nullopt); }
  // Why velmod did not pass on the first frame it refused; empty: none.
  const std::string& refused() const { return refused_why_; }
  // The question's link went down: velmo's stream is closed, so that its
  // next send fails and velmo knows its answer did not go out (and logs
  // nothing) instead of handing it to a link that is gone.
  void LinkDown(const std::string& why);
  // What velmo handed over this turn (its registration, the copies of its
  // answer), checked and passed on in its order: after the turn, never
  // inside the stream's own read.
  void TakeOffered();
  // The turn's answers to velmo's frames (whether each was passed on),
  // sent once what the turn passed on is kept.
  void Reply();

  const velmod::TakenQuestion& taken() const { return taken_; }
  int copies_passed() const { return copies_passed_; }

 private:
  void OnFrame(const engine::FrameHeader& header, const std::string& data, bool truncated);
  void OnRegister(const engine::FrameHeader& header);
  // Why the frame may not go out; empty when it may.
  std::string Refusal(const engine::UnprotoFrame& frame, const std::optional<aprs::AprsMessage>& message) const;
  // Passes a UI frame on when it is a copy of the answer; whether it did.
  bool PassOn(const engine::FrameHeader& header, const std::string& data, bool truncated);
  // Says why (once per run); false, as nothing was passed on.
  bool Refuse(const std::string& why);
  void CloseStream(const std::string& why);

  // Whether the question's link can send now.
  bool LinkCanSend() const { return links_.WhyCannotSend(taken_.link).empty(); }
  // A line for the log, as an event.
  void Say(const std::string& line);

  velmod::TakenQuestion taken_;
  aprs::AddressPath path_;
  // The frames velmo sent this turn, waiting for TakeOffered.
  struct Offered {
    engine::FrameHeader header;
    std::string data;
    bool truncated;
  };
  std::vector<Offered> offered_;
  std::unique_ptr<env::Process> process_;
  std::unique_ptr<env::BufferedStream> stream_;
  engine::FrameReader reader_;
  const LinkSet& links_;
  Limits limits_;
  HandOver hand_over_;
  velmod::EventSink& events_;
  bool registered_ = false;
  base::SaidOnce refused_;  // said once per run
  std::string refused_why_;  // the first frame not passed on, why
  bool stopped_ = false;
  int copies_passed_ = 0;
  std::vector<std::string> replies_;  // this turn's, sent after it
  struct Part {
    std::string info, text;  // the frame's information field, and its message's text
    int copies = 0;
  };
  std::map<std::string, Part> parts_;  // by message number: each part's information field and copies passed
  std::vector<std::string> part_order_;  // the numbers, in the order the parts first passed
  // The request log's line for the answer that went out, from its parts.
  velmod::LogAnswer LineForVelmo();
  std::optional<velmod::LogAnswer> owed_line_;
  env::Timer stop_, kill_;
};

}  // namespace velmod_runtime
