#include "velmod/daemon/velmod_daemon.h"

#include <signal.h>

#include <cstring>

#include "aprs/aprs_message.h"
#include "base/sanitized.h"
#include "base/trim.h"
#include "velmod/core/exit_status.h"
#include "velmod/links/link_definitions.h"
#include "velmod/page/status_routes.h"
#include "velmod/daemon/velmod_log.h"

namespace velmod_runtime {
namespace {

constexpr auto kTick = std::chrono::seconds(1);
constexpr auto kPageUpdate = std::chrono::milliseconds(250);
constexpr auto kDrainTime = std::chrono::seconds(1);
// Past the default budget's 3 s between frames, for a few that wait, and
// the 5 s of a second copy on the radio.
constexpr auto kOutboxDrainTime = std::chrono::seconds(10);
// A stopping velmod waits this long at most for the answers being made: a
// lookup of the largest callbook and an answer's first copies in their
// turn take a few seconds.
constexpr auto kAnswerDrainTime = std::chrono::seconds(30);

}  // namespace

VelmodDaemon::VelmodDaemon(env::Env& env, station_folder::StationIdentity identity, const VelmodOptions& options,
                           station_folder::StationFolder folder, env::FileIdentity locked)
    : env_(env),
      identity_(std::move(identity)),
      folder_(std::move(folder)),
      locked_(locked),
      outbox_(env, links_, options.channel, *this),
      kept_(env, folder_.velmod_questions(), *this),
      settings_watch_(env.files(), folder_.settings()),
      blocked_watch_(env.files(), folder_.blocked()),
      privacy_(env, folder_.privacy(), *this),
      callbook_(env, folder_.stations(), *this, options.callbook_max_age_days),
      recorder_(env, folder_, [this](const std::string& line) { Say(line); }),
      scheduler_(identity_, *this),
      listener_(identity_, *this, options.limits),
      answers_(*this, options.answer_resends),
      answers_due_(env),
      positions_(env, folder_.velmod_positions(), options.positions_kept, [this](const std::string& line) { Say(line); },
                 [this](PositionKeeper::Step step) { inputs_.push_back(PositionsStep{std::move(step)}); }),
      clients_(env, options.client_table, folder_.client_forms(), [this](const std::string& line) { Say(line); }),
      station_form_(options.station_form),
      short_form_only_(options.short_form_only),
      station_position_(options.position),
      position_max_age_(options.position_max_age_hours),
      miles_(options.miles),
      tick_(env),
      beacon_(options.beacon),
      beacon_timer_(env),
      log_keeper_(env, folder_, options.log_days, [this](const std::string& line) { Say(line); }),
      status_server_(env) {
  for (const auto& definition : DeclaredLinks(options)) {
    links_.Add(MakeLink(env_, definition, identity_, VELMO_VERSION, *this));
  }
  if (!options.RadioRuns()) links_.SetRadioOff();
  recorder_.SetPictureSettings(options.channel.frames_per_minute, options.position.has_value(), options.miles);
  recorder_.Update(identity_, links_.Statuses(), "", 0, "");
}

base::Status VelmodDaemon::ServeStatusPage(const HttpSetting& http) {
  return status_server_.Start(
      "the status page", http.address, http.port, StatusPaths(),
      [this](env::HttpServer::RequestId request) { inputs_.push_back(PageAsked{request}); },
      [this](const std::string& line) { Say(line); });
}

void VelmodDaemon::Record(const velmod::QuestionEvent& event) {
  if (const auto line = velmod::LogLine(event); !line.empty()) env_.Log(line);
  if (event.kind != velmod::QuestionEventKind::Note) recorder_.Record(event);  // a note is the log's alone
}

void VelmodDaemon::ReloadSettings(const char* cause) {
  const auto lines = env_.files().FirstLines(folder_.settings(), 3);
  auto identity = lines ? station_folder::StationIdentityOfLines(folder_, *lines)
                        : base::Result<station_folder::StationIdentity>(lines.error());
  if (!identity) {
    const std::string why = "the settings are not valid: " + identity.error().message();
    if (settings_problem_ != why) {
      Say(std::string(cause) + ": no questions are taken (nor acknowledged) until the settings are valid; " + why);
    }
    settings_problem_ = why;
    return UpdateTaking();
  }
  const bool was_paused = !settings_problem_.empty();
  settings_problem_.clear();
  if (lines->size() >= 3) owner_call_ = (*lines)[2];
  SetNearCalls(identity->call_sign, *lines);
  UpdateTaking();
  if (*identity == identity_) {
    Say(std::string(cause) + ": settings read again, nothing changed" +
            (was_paused ? "; questions are taken again" : ""));
    return;
  }
  Say(std::string(cause) + ": settings changed: call sign " + identity_.call_sign.text() + " -> " + identity->call_sign.text() +
          ", path " + identity_.path_text() + " -> " + identity->path_text());
  // Held here only: the listener, the scheduler and the links read this one.
  identity_ = std::move(*identity);
  links_.StationChanged();
}

void VelmodDaemon::SetNearCalls(const aprs::CallSign& station, const std::vector<std::string>& settings_lines) {
  // The station's base call (its other SSIDs: the packet engine's own call
  // most often) and the owner's (settings line 3), as askers mistype them.
  const auto base = [](std::string_view call) { return std::string(call.substr(0, call.find('-'))); };
  std::vector<std::string> near{base(station.text())};
  if (settings_lines.size() >= 3) {
    if (const auto owner = aprs::CallSign::Parse(base::Trim(settings_lines[2], " \t\r"))) near.push_back(base(owner->text()));
  }
  listener_.SetNearCalls(std::move(near));
}

void VelmodDaemon::Stop(const std::string& why, int status) {
  if (stopping_) return;
  Say(why + (scheduler_.answering() > 0 ? "; the answers being made go out first" : ""));
  stopping_ = true;
  status_ = status;
  stop_by_ = env_.Now() + kAnswerDrainTime;
  listener_.Shutdown();
  Carry(scheduler_.Shutdown());
}

void VelmodDaemon::OnSignal(const env::Signal& signal) {
  if (stopping_) return;
  // SIGHUP sent by someone (kill, systemctl reload) reads the settings; the
  // kernel's, for a terminal that hung up (a closed SSH session), ends a
  // velmod run in the foreground as SIGTERM would.
  const bool hang_up = signal.number == SIGHUP && signal.from_kernel;
  if (signal.number == SIGHUP && !hang_up) return ReloadSettings("SIGHUP");
  Stop(std::string("stopping on ") + (hang_up ? "the terminal's hang-up" : strsignal(signal.number)),
       velmod::ExitStopped);
}

void VelmodDaemon::OnTick() {
  tick_.Start(kTick, [this] { inputs_.emplace_back(Tick{}); });
  const auto lock_file = env_.files().Identify(folder_.velmod_lock());
  if (!stopping_ && (!lock_file.exists || lock_file.device != locked_.device || lock_file.inode != locked_.inode)) {
    // Another velmod may lock the new folder; this one must not answer
    // from files it no longer holds.
    Stop(folder_.velmod_lock() + " is no longer the file velmod locked: the station folder was renamed or "
         "replaced; stopping", velmod::ExitFolderChanged);
  }
  if (!stopping_ && settings_watch_.Changed()) ReloadSettings("the settings file changed");
  if (blocked_watch_.Changed()) LoadBlocked();
  clients_.CheckForms();
  LoadPrivacyIfChanged();
  positions_.KeepIfDue();
  CheckCallbook();
  log_keeper_.OnTick(answers_.LogLinePending());
  Carry(scheduler_.OnTick(env_.Now()));
  recorder_.SaveHistoryIfChanged();
}

void VelmodDaemon::Start() {
  // Every source of work only queues an input: it is taken after the turn.
  env_.OnSignal([this](const env::Signal& signal) { inputs_.emplace_back(SignalCaught{signal}); });
  links_.Start();
  tick_.Start(kTick, [this] { inputs_.emplace_back(Tick{}); });
  if (const auto lines = env_.files().FirstLines(folder_.settings(), 3)) {
    if (lines->size() >= 3) owner_call_ = (*lines)[2];
    SetNearCalls(identity_.call_sign, *lines);
  }
  CheckCallbook();
  LoadBlocked();
  clients_.Load();
  LoadPrivacyIfChanged();
  if (!beacon_.networks.empty()) beacon_timer_.Start(beacon_.every, [this] { inputs_.emplace_back(BeaconDue{}); });
  // velmod writes at most velmod::MaxNumberedAskers lines, some 40 KiB,
  // and reads it whole (the most recent askers are last); one past the
  // bound is no longer velmod's own alone, and is said.
  constexpr std::size_t kNumbersBound = 4 * 1024 * 1024;
  if (const auto numbers = env_.files().Read(folder_.velmod_numbers(), kNumbersBound); !numbers) {
    Say(numbers.error().Within("the answers' message numbers cannot be read; every asker starts again at {1}").message());
  } else if (*numbers) {
    const auto damaged = numbers_.Load(**numbers);
    if (!damaged.empty()) {
      const std::string more = damaged.size() > 1 ? " (and " + std::to_string(damaged.size() - 1) + " more)" : "";
      Say(folder_.velmod_numbers() + ": " + damaged.front() + more + ": skipped, those askers start again at {1}");
    }
  }
  // What the velmod before this one sent and awaits acks for, and the log
  // lines it owed, before anything is scheduled.
  LoadAnswers();
  positions_.Load();
  // What the velmod before this one acknowledged and did not answer is
  // answered once its link stands (the links are not up yet).
  Carry(listener_.Restore(kept_.Load(env_.WallNow()), env_.Now(), env_.WallNow()));
  kept_.Flush();
}

void VelmodDaemon::AfterTurn() {
  TakeInputs();
  // What is awaited is kept before any copy of it goes.
  Carry(answers_.KeepIfChanged());
  SendAcks();
  // What the turn queued goes now that it is kept, as the channels allow.
  outbox_.Release();
  // What the sending told (a copy out, a link lost on the way).
  TakeInputs();
  // The page is brought up to date a few times a second, not at every turn:
  // a peer that streams makes many turns.
  if (env_.Now() - page_updated_ >= kPageUpdate) UpdatePage();
}

bool VelmodDaemon::Turn() {
  if (stopped_) return false;
  if (auto turned = env_.RunOnce([this] { AfterTurn(); }); !turned) {
    Say(turned.error().message());
    status_ = velmod::ExitSystemFailure;
    stopped_ = true;
    return false;
  }
  // The answers being made (looked up, their first copies waiting for
  // their turn) go out first, within a bound.
  if (stopping_ && (scheduler_.answering() == 0 || env_.Now() >= stop_by_)) {
    // What the links still hold for their peers (the last ack, the last
    // answer) goes out first, for a second at most.
    // So do the frames still waiting for their turn on a channel and the
    // second copies on the radio, 5 s behind their first, as the budget
    // lets them.
    if (drain_until_ == env::SteadyTime{}) {
      const bool waiting = outbox_.waiting() > 0 || answers_.HeldOnRadioBy(env_.Now() + kOutboxDrainTime) > 0;
      drain_until_ = env_.Now() + (waiting ? kOutboxDrainTime : kDrainTime);
    }
    const bool unsent = links_.Unsent() > 0 || outbox_.waiting() > 0 || answers_.HeldOnRadioBy(drain_until_) > 0;
    if (unsent && env_.Now() < drain_until_) return true;
    // The positions heard are read back and written whole, a slice a turn.
    if (!positions_.KeptForStop()) return true;
    if (const auto held = answers_.held(); held > 0) {
      Say(std::to_string(held) + " held second cop" + (held == 1 ? "y" : "ies") +
              " of answers not sent: velmod stops (the first copies went out)");
    }
    recorder_.SaveHistoryIfChanged(true);
    Say("stopped");
    stopped_ = true;
  }
  return !stopped_;
}

int VelmodDaemon::Run() {
  Start();
  while (Turn()) {
  }
  return status_;
}

}  // namespace velmod_runtime
