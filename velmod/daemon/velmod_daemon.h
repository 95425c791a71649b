// velmod on its Env's loop. It owns the parts and carries out what the
// listener, the scheduler and the answer half decide (Carry, the one
// place): the set of links (acks out, packets in), the lookups done aside
// (each question looked up with velmo's code, its answer made in its
// parts and handed to velmod::AnswerOut, whose frames go out through the
// outbox on the question's link, and whose log line it writes), the kept
// questions and the status recorder (the page). Every source of work is a
// callback of the loop that only queues an input, and none of them waits.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/said_once.h"
#include "env/env.h"
#include "env/http_server.h"
#include "station_folder/station_folder.h"
#include "station_folder/station_identity.h"
#include "velmod/answers/answer_numbers.h"
#include "velmod/answers/answer_out.h"
#include "velmod/air/answer_scheduler.h"
#include "velmod/positions/heard_positions.h"
#include "velmod/core/decision.h"
#include "velmod/page/dropped_frames.h"
#include "velmod/questions/listener.h"
#include "velmod/page/callbook_watch.h"
#include "velmod/answers/client_files.h"
#include "velmod/daemon/daemon_inputs.h"
#include "velmod/core/file_watch.h"
#include "velmod/questions/kept_question_file.h"
#include "velmod/links/link_set.h"
#include "velmod/air/outbox.h"
#include "velmod/positions/position_keeper.h"
#include "velmod/questions/privacy_requests.h"
#include "velmod/answers/request_log_keeper.h"
#include "velmod/page/status_recorder.h"
#include "velmod/settings/velmod_options.h"

namespace velmod_runtime {

class VelmodDaemon : private velmod::DecisionView,
                     private LinkListener,
                     private OutboxListener,
                     private velmod::EventSink {
 public:
  // locked: the file of the station folder's lock (device and inode), held
  // by the caller for as long as the daemon runs. Its log is env's.
  VelmodDaemon(env::Env& env, station_folder::StationIdentity identity, const VelmodOptions& options,
               station_folder::StationFolder folder, env::FileIdentity locked);

  // Starts the links and the timers; Turn then runs one turn of the loop.
  void Start();
  // One turn; false once velmod has stopped (status() says how).
  bool Turn();
  // Start, then turns until SIGTERM or SIGINT and the answers being made
  // have gone out. SIGHUP reads the settings again. Returns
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
  // The status page at `path`, made from Snapshot at most every
  // PageReuse: readers that ask again and again get a copy of the one
  // made last, so that what they cost the loop stays one page a while.
  std::optional<env::HttpPage> PageFor(const std::string& path);
  static constexpr auto PageReuse = std::chrono::milliseconds(250);
  // What needs the operator, told from outside the daemon (velmod's main:
  // the settings set that no setting is), as each part tells its own.
  void SetProblems(const std::string& source, std::vector<velmod::Problem> problems) {
    recorder_.SetProblems(source, std::move(problems));
  }

 private:
  // velmod::DecisionView: what the decisions may read.
  std::string WhyLinkCannotSend(const velmod::LinkId& link) const override { return links_.WhyCannotSend(link); }
  bool HasLink(const velmod::LinkId& link) const override { return links_.Find(link) != nullptr; }
  std::size_t QuestionsHeld() const override { return scheduler_.waiting() + scheduler_.answering(); }
  // A line a velmo of the build before may still write is looked for in
  // the log's last line: nothing is logged before it.
  bool AnswersHeldBack() const override { return answers_.VelmosLineOwed(); }
  // The answers' file written aside as it stands, and dropped.
  base::Status CheckAnswerWritable() const override {
    return env_.files().TryReplace(folder_.velmod_answers(), answers_.KeptText());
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
  // out makes a decision return (a question scheduled, looked up, its
  // answer out) is carried out in its place, before the rest.
  void Carry(velmod::Actions actions);
  // An APRS message from the station, sent after the turn once what the
  // turn kept is written: an ack at once, a reply in its turn.
  void QueueAck(const velmod::SendAck& ack);
  void QueueReply(const velmod::SendReply& reply);
  // The answers' numbers written for a restart (said once while they cannot be).
  void KeepNumbers();
  // The answers (velmod_daemon_answers.cpp): a question looked up aside,
  // its answer made from what was found, its frames to the outbox, what
  // is awaited to its file, the half's wakes, the request log's line.
  velmod::Actions LookUp(velmod::TakenQuestion taken);
  velmod::Actions AnswerFound(Found& found);
  velmod::Actions SendFrame(const velmod::OutgoingFrame& frame);
  void DropWaiting(const velmod::DropWaiting& drop);
  bool KeepAnswers(const velmod::KeepAnswers& keep);
  void WakeAnswers(const velmod::WakeAnswers& wake);
  velmod::Actions WriteLogLine(const velmod::LogAnswer& log);
  // At start: what the velmod before this one awaited, and the lines it owed.
  void LoadAnswers();

  void OnSignal(const env::Signal& signal);
  void Stop(const std::string& why, int status);
  // Once a second: the folder and the settings checked, the schedule moved on.
  void OnTick();
  // After every turn: the inputs taken, the turn's acks sent, what may go
  // let out, the page brought up to date.
  void AfterTurn();
  void ReloadSettings(const char* cause);
  // The calls near the station's, from its call and its settings' lines.
  void SetNearCalls(const aprs::CallSign& station, const std::vector<std::string>& settings_lines);
  // The callbook looked at (when it changed): the page told, and no
  // question taken while it cannot be answered from.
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
  // What came this turn, carried out in the order it came
  // (velmod_daemon_inputs.cpp).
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
  // The owner's call (the settings' line 3, as it stands), for the count.
  std::string owner_call_;
  station_folder::StationFolder folder_;
  env::FileIdentity locked_;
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
  env::Timer answers_due_;  // the answer half's next wake, queuing an AnswersDue
  base::SaidOnce answers_unkept_;
  velmod::AnswerNumbers numbers_;  // the answers' message numbers, per asker
  PositionKeeper positions_;  // where each station heard was last
  // Each asker's client, and the form of its answers: the station's own
  // (VELMO_AIR_TEXT, VELMO_PART_CHARS) for a client not known.
  ClientFiles clients_;
  velmod::StationForm station_form_;
  bool short_form_only_ = false;  // VELMO_ANSWER_FORM=short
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
  DaemonInputs inputs_;
  env::Timer tick_;
  // The beacon: its setting and its timer; the first goes one interval
  // after the start, so that a velmod that restarts often never beacons
  // more often than that.
  BeaconSetting beacon_;
  env::Timer beacon_timer_;
  RequestLogKeeper log_keeper_;
  env::SteadyTime page_updated_{};
  env::SteadyTime drain_until_{}, stop_by_{};  // set once velmod stops
  bool stopping_ = false, stopped_ = false;
  int status_ = 0;
  // The status page: each request queued as an input, its page made from
  // the daemon's own state when it is taken.
  // Held by the daemon alone: a lookup that ends after the daemon went
  // finds it gone and says nothing.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  struct MadePage {
    env::SteadyTime made{};
    env::HttpPage page;
  };
  std::map<std::string, MadePage> made_pages_;  // by path, of the page's own paths
  env::HttpServer status_server_;  // last: stops before what it reads goes
};

}  // namespace velmod_runtime
