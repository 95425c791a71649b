// velmod on its Env's loop. It owns the parts and carries out what the
// listener, the scheduler and the answer half decide (Carry, the one
// place): the set of links (acks out, packets in), the velmo run (velmo
// started with its stream; its answer's copies handed to velmod::AnswerOut,
// whose frames go out through the outbox on the question's link), the kept
// questions and the status recorder (the page). Every source of work is a
// callback of the loop, and none of them waits.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/said_once.h"
#include "env/env.h"
#include "env/http_server.h"
#include "station_folder/station_folder.h"
#include "station_folder/station_identity.h"
#include "velmod/answer_numbers.h"
#include "velmod/answer_out.h"
#include "velmod/answer_scheduler.h"
#include "velmod/heard_positions.h"
#include "velmod/decision.h"
#include "velmod/dropped_frames.h"
#include "velmod/listener.h"
#include "velmod_runtime/callbook_watch.h"
#include "velmod_runtime/client_files.h"
#include "velmod_runtime/file_watch.h"
#include "velmod_runtime/kept_question_file.h"
#include "velmod_runtime/link_set.h"
#include "velmod_runtime/outbox.h"
#include "velmod_runtime/position_keeper.h"
#include "velmod_runtime/privacy_requests.h"
#include "velmod_runtime/request_log_keeper.h"
#include "velmod_runtime/status_recorder.h"
#include "velmod_runtime/velmo_run.h"
#include "velmod_runtime/velmo_runner.h"
#include "velmod_runtime/velmod_options.h"

namespace velmod_runtime {

class VelmodDaemon : private velmod::DecisionView,
                     private LinkListener,
                     private OutboxListener,
                     private velmod::EventSink {
 public:
  // locked: the file of the station folder's lock (device and inode), held
  // by the caller for as long as the daemon runs. Its log is env's.
  VelmodDaemon(env::Env& env, station_folder::StationIdentity identity, const VelmodOptions& options,
               std::string velmo_program, station_folder::StationFolder folder, env::FileIdentity locked);

  // Starts the links and the timers; Turn then runs one turn of the loop.
  void Start();
  // One turn; false once velmod has stopped (status() says how).
  bool Turn();
  // Start, then turns until SIGTERM or SIGINT and the running velmo, if
  // any, has finished. SIGHUP reads the settings again. Returns
  // velmod::ExitStopped, velmod::ExitSystemFailure (with a line in the
  // log) when waiting for events failed, or velmod::ExitFolderChanged when
  // the station folder was renamed or replaced under it.
  int Run();
  int status() const { return status_; }

  // Serves the status page; an error when it cannot, and velmod goes on
  // without it.
  base::Status ServeStatusPage(const HttpSetting& http);
  velmod::StatusSnapshot Snapshot() {
    UpdatePage();
    return recorder_.Snapshot();
  }
  // What needs the operator, told from outside the daemon (velmod's main:
  // the settings set that no setting is), as each part tells its own.
  void SetProblems(const std::string& source, std::vector<velmod::Problem> problems) {
    recorder_.SetProblems(source, std::move(problems));
  }

 private:
  // velmod::DecisionView: what the decisions may read.
  std::string WhyLinkCannotSend(const velmod::LinkId& link) const override { return links_.WhyCannotSend(link); }
  bool HasLink(const velmod::LinkId& link) const override { return links_.Find(link) != nullptr; }
  // A velmo runs, or the log line of one before the restart is still owed
  // (a velmo started now might log before it is checked).
  bool VelmoRunning() const override { return run_ != nullptr || answers_.LogOwed(); }
  std::size_t QuestionsHeld() const override { return scheduler_.waiting() + (run_ ? 1 : 0); }
  base::Status CheckRequestWritable(const velmod::TakenQuestion& taken) const override {
    return runner_.CheckRequestWritable(taken);
  }
  // Acks to a call the station had before its settings changed are still
  // the acks of its answers while these await them.
  bool AwaitsAcksTo(const aprs::CallSign& call) const override { return answers_.delivery().SentFrom(call.text()); }
  std::optional<velmod::TimePoint> LatestMessageTo(const aprs::CallSign& call) const override {
    return clients_.clients().LatestMessageTo(call);
  }

  // OutboxListener: what became of a frame let out, queued as the links'
  // news is and taken with it.
  void OnFrameSent(const velmod::OutgoingFrame& frame) override { inputs_.push_back(SentOn{frame}); }
  void OnFrameNotSent(const velmod::OutgoingFrame& frame, const std::string& why) override {
    inputs_.push_back(NotSentOn{frame, why});
  }
  void OnFrameDropped(const velmod::OutgoingFrame& frame, const std::string& why) override {
    inputs_.push_back(NotSentOn{frame, why, true});
  }

  // LinkListener: what the links tell, queued as it comes and carried out
  // after the turn in its order (TakeInputs): no decision runs inside a
  // link's own read or send.
  void OnPacket(const velmod::LinkId& link, const aprs::Packet& packet) override {
    inputs_.push_back(HeardOn{link, packet});
  }
  void OnNotSent(const velmod::OutgoingFrame& frame, const std::string& why) override {
    inputs_.push_back(NotSentOn{frame, why});
  }
  void OnLinkChanged(const velmod::LinkId& link) override { inputs_.push_back(LinkChanged{link}); }
  void Report(const std::string& line) override { Record(velmod::Note(line)); }
  // A frame that did not go out over its link: an event, the log's line
  // made from it.
  void NotSent(const velmod::OutgoingFrame& frame, const std::string& why) { Record(velmod::NotSentEvent(frame, why)); }
  // A frame that did not go out: an answer's part is due again later (a
  // dropped one a resend's gap later).
  velmod::Actions FrameNotSent(const velmod::OutgoingFrame& frame, const std::string& why, bool dropped = false);

  // velmod::EventSink: the one stream the log's lines, the page and its
  // counters are made from.
  void Record(const velmod::QuestionEvent& event) override;

  // Carries out what a decision returned, in its order; what carrying one
  // out makes a decision return (a question scheduled, a velmo started or
  // not) is carried out in its place, before the rest.
  void Carry(velmod::Actions actions);
  // The one action that may fail where it is carried out: the scheduler is
  // told how it went.
  velmod::Actions StartVelmo(const velmod::TakenQuestion& taken);
  // An APRS message from the station, sent after the turn once what the
  // turn kept is written: an ack at once, a reply in its turn.
  void QueueAck(const velmod::SendAck& ack);
  void QueueReply(const velmod::SendReply& reply);
  // The answers' numbers written for a restart (said once while they cannot be).
  void KeepNumbers();
  // The answer half's actions that reach the world (velmod_daemon_answers.cpp).
  velmod::Actions SendFrame(const velmod::OutgoingFrame& frame);
  void DropWaiting(const velmod::DropWaiting& drop);
  void KeepAnswers(const velmod::KeepAnswers& keep);
  void WakeAnswers(const velmod::WakeAnswers& wake);
  void WakeForOwedLine(const velmod::WakeForOwedLine& wake);
  void LogAnswer(const velmod::LogAnswer& log);
  // At start: what the velmod before this one awaited, and the line it owed.
  void LoadAnswers();
  // A copy velmo handed over for `taken`, given to the answer half.
  void PassOn(const velmod::TakenQuestion& taken, const velmod::AnswerCopy& copy, bool first);

  void OnSignal(const env::Signal& signal);
  void Stop(const std::string& why, int status);
  // Once a second: the folder and the settings checked, the schedule moved on.
  void OnTick();
  // After every turn: the turn's acks sent, a link that came back given
  // what waits for it, velmo reaped, the page brought up to date.
  void AfterTurn();
  void ReloadSettings(const char* cause);
  // The calls near the station's, from its call and its settings' lines.
  void SetNearCalls(const aprs::CallSign& station, const std::vector<std::string>& settings_lines);
  // The callbook looked at (when it changed): the page told, and no
  // question taken while velmo could not answer from it.
  void CheckCallbook();
  // The blocked senders read (at the start, and when the file changed).
  void LoadBlocked();
  // The privacy list read when it changed (PrivacyRead).
  void LoadPrivacyIfChanged();
  // After the privacy list was read: its size and its problems shown, the
  // stations it names left off the page's pictures, questions taken or not.
  void PrivacyRead();
  // The lists' lines that are no entry, on the page; on top, with a list
  // that cannot be read.
  void ShowListProblems();
  // Questions taken, or not and why: the settings' problem, the
  // callbook's, or a list's that cannot be read.
  void UpdateTaking();
  // What was kept this turn written, then the turn's acks sent.
  void SendAcks();
  void ReapVelmo();
  // What the links told this turn, carried out in the order it came: each
  // packet heard given to the listener, each packet not sent told, each
  // link that came back given what waits for it.
  void TakeInputs();
  void LinkChangedNow(const velmod::LinkId& link);
  // The page brought up to date: the links, the work, the problems among
  // the links (velmod_daemon_page.cpp).
  void UpdatePage();
  void SendBeacon();
  void Say(const std::string& line) { Record(velmod::Note(line)); }
  // The answer to "STATION p": where it was heard last, unless the
  // privacy list names it (then it was "not heard").
  std::string PositionAnswerFor(const std::string& station) const;
  // The stations heard, as the page shows them (velmod_daemon_positions.cpp).
  void UpdatePositionsOnPage();
  // The page's part (velmod_daemon_page.cpp): a station heard on the radio
  // placed around the station.
  void HeardOnPage(const aprs::Packet& packet, const velmod::LinkId& link);

  env::Env& env_;
  station_folder::StationIdentity identity_;
  station_folder::StationFolder folder_;
  env::FileIdentity locked_;
  velmod::ListenerLimits limits_;
  LinkSet links_;  // before everything that sends on them
  Outbox outbox_;  // every frame out
  KeptQuestionFile kept_;
  FileWatch settings_watch_;
  FileWatch blocked_watch_;
  PrivacyRequests privacy_;
  CallbookWatch callbook_;
  StatusRecorder recorder_;
  velmod::AnswerScheduler scheduler_;
  velmod::Listener listener_;
  velmod::AnswerOut answers_;
  env::Timer answers_due_, owed_line_due_;  // the answer half's next wake, each queuing an AnswersDue
  base::SaidOnce answers_unkept_;
  VelmoRunner runner_;
  std::unique_ptr<VelmoRun> run_;  // the velmo running now, if any
  velmod::AnswerNumbers numbers_;  // the answers' message numbers, per asker
  PositionKeeper positions_;  // where each station heard was last
  // Each asker's client, and the form of its answers: the station's own
  // (VELMO_AIR_TEXT, VELMO_PART_CHARS) for a client not known.
  ClientFiles clients_;
  velmod::StationForm station_form_;
  std::optional<aprs::Position> station_position_;
  std::chrono::hours position_max_age_;
  bool miles_ = false;
  base::SaidOnce numbers_unkept_;
  std::string settings_problem_, callbook_problem_;  // why no question can be answered; empty: none
  std::string blocked_problem_;  // why the blocked senders cannot be read; empty: none
  base::SaidOnce blocked_unreadable_;
  std::vector<std::string> blocked_line_problems_;
  velmod::DroppedFramesWatch dropped_;  // frames dropped from a full radio queue, a problem when it lasts
  std::vector<velmod::OutgoingFrame> turn_frames_;  // this turn's acks and replies, sent after it
  struct HeardOn {
    velmod::LinkId link;
    aprs::Packet packet;
  };
  struct SentOn {  // a frame the outbox let out went to its link
    velmod::OutgoingFrame frame;
  };
  struct NotSentOn {
    velmod::OutgoingFrame frame;
    std::string why;
    bool dropped = false;  // from a radio channel's full queue
  };
  struct LinkChanged {
    velmod::LinkId link;
  };
  struct PositionsStep {  // the next step of the positions' file, read or written aside
    PositionKeeper::Step step;
  };
  struct AnswersDue {  // an answer's held twin or resend, or an owed log line
    enum class What { Copies, OwedLine };
    explicit AnswersDue(What what) : what(what) {}  // made in place in the queue
    What what;
  };
  struct PageAsked {  // a request of the status page, answered when taken
    env::HttpServer::RequestId request;
  };
  std::deque<std::variant<HeardOn, SentOn, NotSentOn, LinkChanged, AnswersDue, PositionsStep, PageAsked>>
      inputs_;  // this turn's, in order
  env::Timer tick_;
  // The beacon: its setting and its timer; the first goes one interval
  // after the start, so that a velmod that restarts often never beacons
  // more often than that.
  BeaconSetting beacon_;
  env::Timer beacon_timer_;
  RequestLogKeeper log_keeper_;
  env::SteadyTime page_updated_{};
  env::SteadyTime drain_until_{};  // set once velmod stops
  bool stopping_ = false, stopped_ = false;
  int status_ = 0;
  // The status page: each request queued as an input, its page made from
  // the daemon's own state when it is taken.
  env::HttpServer status_server_;  // last: stops before what it reads goes
};

}  // namespace velmod_runtime
