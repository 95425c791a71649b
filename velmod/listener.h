// velmod's decisions, apart from sockets, processes and clocks: which heard
// frames are questions to this station, which it takes on (and so
// acknowledges), which are repeats, in what order they are answered, and
// when a running velmo must stop.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "aprs/aprs_message.h"
#include "aprs/ax25_frame.h"
#include "base/result.h"
#include "station_folder/request_writer.h"
#include "velmod/fair_queue.h"
#include "velmod/question_event.h"
#include "velmod/repeat_window.h"
#include "velmod/sender_limit.h"
#include "velmod/velmo_ending.h"
#include "velmod/via.h"

namespace velmod {

using TimePoint = std::chrono::steady_clock::time_point;

// A question heard on one link and then on the other is acknowledged on the
// second only when that link did not carry the ack within this time (an
// IGate may have passed velmod's ack there already).
inline constexpr auto AckRepeatTime = std::chrono::seconds(30);
// A numbered question repeated within this time is the same question.
inline constexpr auto RepeatWindowTime = std::chrono::minutes(30);
// An unnumbered question heard again within this time (a digipeated copy) is the same question.
inline constexpr auto CopyWindowTime = std::chrono::seconds(30);
// The most questions the repeat memory holds; past it the oldest are forgotten.
inline constexpr std::size_t MaxRememberedQuestions = 200000;
// A velmo gets its two delays and this much more: registration, lookup, two
// sends and the close are each bounded by a few seconds.
inline constexpr auto VelmoMargin = std::chrono::seconds(45);
// A question whose answer did not go out (the engine was down, velmo could
// not start) is run again: at most this many runs in all, within this time
// from when it was taken, each retry waiting RetryWait (doubled each time)
// and for the engine link to stand. Past either bound it is given up, and
// the page and the log say so.
inline constexpr int MaxAnswerAttempts = 5;
inline constexpr auto MaxAnswerAge = std::chrono::minutes(10);
inline constexpr auto RetryWait = std::chrono::seconds(5);

struct ListenerLimits {
  std::size_t max_queued = 50;
  // At most sender_limit questions taken from one sender per sender_window.
  std::size_t sender_limit = 5;
  std::chrono::seconds sender_window{600};
  std::chrono::milliseconds velmo_time_limit{60000};
  std::chrono::seconds kill_grace{5};
};

// The time limit of a velmo run with these delays: both delays and the margin.
std::chrono::milliseconds VelmoTimeLimit(int start_delay_ms, int resend_delay_ms);

// What the listener asks of the daemon around it. Questions are numbered by
// the listener (QuestionId) from the moment they are taken.
using QuestionId = std::uint64_t;

class ListenerActions {
 public:
  virtual ~ListenerActions() = default;
  // Sends an APRS message (the info field) from the station over the link
  // `via`; an error when it could not be handed to that link.
  virtual base::Status SendMessage(Via via, const std::string& info) = 0;
  // Writes the request file of a question aside, not yet in place; an error
  // when it cannot be written (the question is then not taken).
  virtual base::Status PrepareRequest(QuestionId id, const station_folder::HeardQuestion& question) = 0;
  // Puts the prepared request in place and starts velmo with the key, to
  // answer from asked_of (the call the question was asked of) only, its
  // answer going back over `via`; an error when either failed.
  virtual base::Status StartVelmo(QuestionId id, const station_folder::HeardQuestion& question,
                                  const std::string& asked_of, Via via) = 0;
  // Forgets a prepared request that will not be answered.
  virtual void DiscardRequest(QuestionId id) = 0;
  // Asks a velmo that ran too long to stop; force: kill it.
  virtual void StopVelmo(bool force) = 0;
  // One line of the daemon's log, windows-1252.
  virtual void Report(const std::string& line) = 0;
  // What happened to a question; nothing by default.
  virtual void OnEvent(const QuestionEvent& /*event*/) {}
  // sender acknowledged message `number` of this station (an answer); nothing by default.
  virtual void OnAcknowledged(const std::string& /*sender*/, const std::string& /*number*/) {}
};

class Listener {
 public:
  Listener(std::string station_call, ListenerActions& actions, ListenerLimits limits = {});

  // A frame heard on the radio at now; heard_at is the local time as text
  // for the request.
  void OnFrame(const aprs::Ax25Frame& frame, TimePoint now, const std::string& heard_at);
  // A packet from source with this information field, come over `via`.
  void OnPacket(const std::string& source, std::string_view info, Via via, TimePoint now,
                const std::string& heard_at);
  // The running velmo ended. One that did not get its answer out is run
  // again later, within the bounds above.
  void OnVelmoEnded(const VelmoEnding& ending, TimePoint now);
  // Called about once a second: stops a velmo past its time limit, and
  // starts a retry that has come due.
  void OnTick(TimePoint now);
  // Whether the link `via` can carry acknowledgements and answers; when it
  // cannot, why_not says why. Questions wait for their link; a question
  // that comes over a link that cannot answer is not taken.
  void SetLinkReady(Via via, bool ready, TimePoint now, const std::string& why_not = "");
  // The station's call sign changed (the settings were read again). A
  // question taken for the old call is not answered under the new one.
  void SetStationCallSign(const std::string& station_call);
  // While the settings hold no valid station, no question is taken (nor
  // acknowledged); why says so in the log and on the page. Resumed once
  // valid settings are read.
  void PauseTaking(const std::string& why);
  void ResumeTaking();
  // No new questions; the queue is dropped (each dropped question an event).
  // A running velmo may finish.
  void Shutdown();

  bool velmo_running() const { return running_; }
  // "SENDER KEY" of the question velmo is answering, empty when none.
  const std::string& answering() const { return running_for_; }
  std::size_t queued() const { return queue_.size() + retrying_.size(); }
  // Why questions are not taken now; empty while they are.
  const std::string& paused_because() const { return paused_because_; }
  std::size_t remembered() const { return numbered_.size() + unnumbered_.size(); }
  // The way the answer of the running velmo goes.
  std::optional<Via> answering_via() const {
    return running_question_ ? std::optional<Via>(running_question_->via) : std::nullopt;
  }

 private:
  struct Taken {
    QuestionId id;
    station_folder::HeardQuestion question;
    std::string asked_of;  // the station's call sign it was asked of
    Via via;               // the way it came, and its answer goes
    TimePoint taken_at;
    int attempts = 0;      // velmo runs so far
    TimePoint not_before{};
  };
  // A message from sender (heard directly or unwrapped from third-party
  // form, depth levels deep).
  void OnMessage(const std::string& sender, std::string_view info, Via via, TimePoint now,
                 const std::string& heard_at, int depth);
  void Take(const std::string& sender, const aprs::AprsMessage& message, Via via, TimePoint now,
            const std::string& heard_at);
  void Acknowledge(const std::string& sender, const aprs::AprsMessage& message, Via via, TimePoint now);
  void StartNext(TimePoint now);
  // The next question to run now whose link is ready: a retry that is due,
  // else the next in turn (one whose link is not ready waits with the
  // retries).
  std::optional<Taken> NextDue(TimePoint now);
  // Questions that waited for their link past MaxAnswerAge are given up.
  void GiveUpStale(TimePoint now);
  // A question whose answer did not go out: kept for a retry, or given up.
  void RetryOrGiveUp(Taken taken, const std::string& why, TimePoint now);
  void Event(QuestionEventKind kind, const Taken& taken, const std::string& detail);

  std::string station_call_sign_;
  ListenerActions& actions_;
  ListenerLimits limits_;
  RepeatWindow numbered_{RepeatWindowTime, MaxRememberedQuestions};
  RepeatWindow unnumbered_{CopyWindowTime, MaxRememberedQuestions};
  RepeatWindow heard_on_{RepeatWindowTime, MaxRememberedQuestions};     // link, sender and number
  RepeatWindow acknowledged_{AckRepeatTime, MaxRememberedQuestions};  // link, addressee and ack
  SenderLimit sender_limit_;
  FairQueue<Taken> queue_;
  std::deque<Taken> retrying_;  // in the order they failed
  QuestionId next_id_ = 1;
  bool running_ = false;
  bool shut_down_ = false;
  bool ready_[ViaCount] = {true, true};
  std::string not_ready_because_[ViaCount];
  std::string paused_because_;
  std::string running_for_;
  std::optional<Taken> running_question_;
  TimePoint started_{};
  int stop_stage_ = 0;  // 0 running, 1 asked to stop, 2 killed
};

}  // namespace velmod
