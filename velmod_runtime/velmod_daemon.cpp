#include "velmod_runtime/velmod_daemon.h"

#include <signal.h>

#include <cstring>

#include "aprs/aprs_message.h"
#include "velmod/exit_status.h"
#include "velmod_runtime/aprs_is_protocol.h"
#include "velmod_runtime/engine_protocol.h"
#include "velmod_runtime/kiss_protocol.h"
#include "velmod_runtime/status_routes.h"
#include "velmod_runtime/velmod_log.h"

namespace velmod_runtime {
namespace {

// velmo's delays for a question from APRS-IS. On the radio velmo waits so
// that the ack goes out and the channel clears, and repeats its answer 5 s
// later. APRS-IS has no channel to clear, the ack already went out ahead
// of velmo over the same ordered stream, and velmod itself holds the
// second copy 31 s (AprsIsRepeatDelay): velmo need not wait at all.
const std::vector<std::string> kAprsIsVelmoDelays = {"VELMO_START_DELAY_MS=0", "VELMO_RESEND_DELAY_MS=0"};

constexpr auto kTick = std::chrono::seconds(1);
constexpr auto kPageUpdate = std::chrono::milliseconds(250);
constexpr auto kDrainTime = std::chrono::seconds(1);

}  // namespace

VelmodDaemon::VelmodDaemon(env::Env& env, station_folder::StationIdentity identity, const VelmodOptions& options,
                           std::string velmo_program, station_folder::StationFolder folder, env::FileIdentity locked)
    : env_(env),
      identity_(std::move(identity)),
      folder_(std::move(folder)),
      locked_(locked),
      limits_(options.limits),
      kept_(env, folder_.velmod_questions()),
      settings_watch_(env.files(), folder_.settings()),
      callbook_(env, folder_.stations()),
      recorder_(env, folder_),
      scheduler_(identity_, *this, options.limits.max_queued),
      listener_(identity_, *this, scheduler_, options.limits),
      out_(env, kept_, *this, folder_.velmod_answers(), options.answer_resends),
      runner_(env, std::move(velmo_program), folder_),
      tick_(env),
      beacon_(options.beacon),
      beacon_timer_(env) {
  if (options.kiss.enabled) {
    radio_ = MakeKissLink(env_, options.kiss, identity_, *this);
  } else if (options.engine_enabled) {
    radio_ = MakeEngineLink(env_, options.engine, identity_, *this);
  }
  if (options.aprs_is.enabled) aprs_is_ = MakeAprsIsLink(env_, options.aprs_is, identity_, VELMO_VERSION, *this);
  out_.SetLinks(radio_.get(), aprs_is_.get());
  recorder_.Update(identity_, LinkStatuses(), "", 0, "");
}

base::Status VelmodDaemon::ServeStatusPage(const HttpSetting& http) {
  return status_server_.Start("the status page", http.address, http.port, StatusPaths(),
                              [this](const std::string& path) { return RenderStatusPath(path, recorder_.Snapshot()); },
                              [this](const std::string& line) { env_.Log(line); });
}

void VelmodDaemon::OnPacket(velmod::Via via, const aprs::Packet& packet) {
  // The time heard as text, made once a second: a streaming feed brings
  // hundreds of packets a turn, and few of them are questions.
  const auto wall = env_.WallNow();
  const auto second = std::chrono::floor<std::chrono::seconds>(wall);
  if (second != heard_second_) {
    heard_second_ = second;
    heard_text_ = VelmodTimeText(wall);
  }
  listener_.OnPacket(packet.source, packet.info, via, env_.Now(), heard_text_, wall, packet.channel);
}

base::Status VelmodDaemon::StartVelmo(const velmod::TakenQuestion& taken) {
  std::vector<std::string> environment =
      taken.via == velmod::Via::AprsIs ? kAprsIsVelmoDelays : std::vector<std::string>{};
  // The answer's numbers are taken, and kept, before velmo can send one.
  environment.push_back("VELMO_MESSAGE_NUMBER=" + std::to_string(numbers_.Take(taken.sender)));
  if (const auto kept = env_.files().Replace(folder_.velmod_numbers(), numbers_.Text()); !kept) {
    if (!said_numbers_unkept_) env_.Log("the answers' message numbers cannot be kept for a restart: " + kept.error().message());
    said_numbers_unkept_ = true;
  } else {
    said_numbers_unkept_ = false;
  }
  if (taken.reply_ack && taken.number) environment.push_back("VELMO_REPLY_ACK=" + *taken.number);
  auto started = runner_.Start(taken, environment);
  if (!started) return started.error();
  run_ = std::make_unique<VelmoRun>(env_, taken, LinkFor(taken.via), identity_.path, std::move(*started),
                                    VelmoRun::Limits{limits_.velmo_time_limit, limits_.kill_grace, folder_.log()},
                                    out_, *this);
  return base::Ok();
}

void VelmodDaemon::ReapVelmo() {
  if (!run_) return;
  const auto ending = run_->Reap();
  if (!ending) return;
  auto run = std::move(run_);
  scheduler_.OnVelmoEnded(run->taken(), *ending, env_.Now());
}

void VelmodDaemon::ReloadSettings(const char* cause) {
  const auto lines = env_.files().FirstLines(folder_.settings(), 3);
  auto identity = lines ? station_folder::StationIdentityOfLines(folder_, *lines)
                        : base::Result<station_folder::StationIdentity>(lines.error());
  if (!identity) {
    const std::string why = "the settings are not valid: " + identity.error().message();
    if (listener_.paused_because() != why) {
      env_.Log(std::string(cause) + ": no questions are taken (nor acknowledged) until the settings are valid; " + why);
    }
    listener_.PauseTaking(why);
    return;
  }
  const bool was_paused = !listener_.paused_because().empty();
  listener_.ResumeTaking();
  if (*identity == identity_) {
    env_.Log(std::string(cause) + ": settings read again, nothing changed" +
            (was_paused ? "; questions are taken again" : ""));
    return;
  }
  env_.Log(std::string(cause) + ": settings changed: call sign " + identity_.call_sign + " -> " + identity->call_sign +
          ", path " + identity_.path_text + " -> " + identity->path_text);
  // Held here only: the listener, the scheduler and the links read this one.
  identity_ = std::move(*identity);
  if (radio_) radio_->StationChanged();
  if (aprs_is_) aprs_is_->StationChanged();
}

void VelmodDaemon::Stop(const std::string& why, int status) {
  if (stopping_) return;
  env_.Log(why + (run_ ? "; letting the running velmo finish" : ""));
  stopping_ = true;
  status_ = status;
  listener_.Shutdown();
  scheduler_.Shutdown();
}

void VelmodDaemon::OnSignal(const env::Signal& signal) {
  if (signal.number == SIGCHLD) return ReapVelmo();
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
  tick_.Start(kTick, [this] { OnTick(); });
  const auto lock_file = env_.files().Identify(folder_.velmod_lock());
  if (!stopping_ && (!lock_file.exists || lock_file.device != locked_.device || lock_file.inode != locked_.inode)) {
    // Another velmod may lock the new folder; this one must not answer
    // from files it no longer holds.
    Stop(folder_.velmod_lock() + " is no longer the file velmod locked: the station folder was renamed or "
         "replaced; stopping", velmod::ExitFolderChanged);
  }
  if (!stopping_ && settings_watch_.Changed()) ReloadSettings("the settings file changed");
  recorder_.SetCallbook(callbook_.Check());
  ReapVelmo();  // a SIGCHLD lost to a full signal queue is no reason to wait
  scheduler_.OnTick(env_.Now());
  recorder_.SaveHistoryIfChanged();
}

void VelmodDaemon::Start() {
  env_.OnSignal([this](const env::Signal& signal) { OnSignal(signal); });
  if (radio_) radio_->Start();
  if (aprs_is_) aprs_is_->Start();
  tick_.Start(kTick, [this] { OnTick(); });
  recorder_.SetCallbook(callbook_.Check());
  if (!beacon_.links.empty()) beacon_timer_.Start(beacon_.every, [this] { SendBeacon(); });
  if (const auto numbers = env_.files().Read(folder_.velmod_numbers(), 256 * 1024); numbers && *numbers) {
    numbers_.Load(**numbers);
  }
  // What the velmod before this one acknowledged and did not answer is
  // answered once its link stands (the links are not up yet).
  listener_.Restore(kept_.Load(env_.WallNow()), env_.Now(), env_.WallNow(), VelmodTimeText);
  kept_.Flush();
  out_.Load();
}

std::vector<LinkStatus> VelmodDaemon::LinkStatuses() const {
  std::vector<LinkStatus> links;
  if (radio_) {
    links.push_back(radio_->status());
  } else {
    LinkStatus off;
    off.name = "engine";
    off.problem = "off (VELMOD_ENGINE=off)";
    links.push_back(off);
  }
  if (aprs_is_) links.push_back(aprs_is_->status());
  return links;
}

void VelmodDaemon::OnLinksChanged() {
  for (const auto via : {velmod::Via::Radio, velmod::Via::AprsIs}) {
    if (!std::exchange(link_changed_[static_cast<int>(via)], false)) continue;
    if (WhyLinkCannotSend(via).empty()) scheduler_.LinkBack(via, env_.Now());
  }
  // velmo's answer cannot go out over a link that is down: its stream is
  // closed, so that velmo knows at once instead of at its time limit.
  if (run_) {
    if (const auto why = WhyLinkCannotSend(run_->taken().via); !why.empty()) run_->LinkDown(why);
  }
}

void VelmodDaemon::AfterTurn() {
  SendAcks();
  OnLinksChanged();
  ReapVelmo();
  // The page is brought up to date a few times a second, not at every turn:
  // a peer that streams makes many turns.
  if (env_.Now() - page_updated_ >= kPageUpdate) UpdatePage();
}

void VelmodDaemon::UpdatePage() {
  page_updated_ = env_.Now();
  recorder_.Update(identity_, LinkStatuses(), run_ ? run_->taken().who() : "", scheduler_.waiting(),
                   listener_.paused_because(), env_.turn_stats());
  recorder_.SetAwaitingAck(out_.delivery().awaited());
}

bool VelmodDaemon::Turn() {
  if (stopped_) return false;
  if (auto turned = env_.RunOnce([this] { AfterTurn(); }); !turned) {
    env_.Log(turned.error().message());
    status_ = velmod::ExitSystemFailure;
    stopped_ = true;
    return false;
  }
  if (stopping_ && !run_) {
    // What the links still hold for their peers (the last ack, the last
    // answer) goes out first, for a second at most.
    if (drain_until_ == env::SteadyTime{}) drain_until_ = env_.Now() + kDrainTime;
    const bool unsent = (radio_ && radio_->Unsent() > 0) || (aprs_is_ && aprs_is_->Unsent() > 0);
    if (unsent && env_.Now() < drain_until_) return true;
    if (out_.held() > 0) {
      env_.Log(std::to_string(out_.held()) + " held second cop" + (out_.held() == 1 ? "y" : "ies") +
              " of answers not sent: velmod stops (the first copies went out)");
    }
    recorder_.SaveHistoryIfChanged();
    env_.Log("stopped");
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
