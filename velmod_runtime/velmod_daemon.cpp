#include "velmod_runtime/velmod_daemon.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "aprs/aprs_message.h"
#include "base/cp1252.h"
#include "os/signal_fd.h"
#include "velmod/exit_status.h"
#include "velmod_runtime/status_routes.h"
#include "velmod_runtime/velmod_log.h"

namespace velmod_runtime {
namespace {

constexpr char kEngineHost[] = "127.0.0.1";

// velmo's delays for a question from APRS-IS. On the radio velmo waits so
// that the ack goes out and the channel clears, and repeats its answer 5 s
// later. APRS-IS has no channel to clear, the ack already went out ahead
// of velmo over the same ordered stream, and velmod itself holds the
// second copy 31 s (AprsIsRepeatDelay): velmo need not wait at all, and
// every second saved is a second less for each question behind it.
const std::vector<std::string> kAprsIsVelmoDelays = {"VELMO_START_DELAY_MS=0", "VELMO_RESEND_DELAY_MS=0"};

}  // namespace

VelmodDaemon::VelmodDaemon(station_folder::StationIdentity identity, const VelmodOptions& options,
                           std::string velmo_program, station_folder::StationFolder folder, const os::FileLock& lock)
    : identity_(std::move(identity)),
      folder_(std::move(folder)),
      lock_(lock),
      settings_watch_(folder_.settings()),
      endpoint_(VelmodSay),
      runner_(std::move(velmo_program), folder_),
      listener_(identity_.call_sign, *this, options.limits),
      recorder_(folder_, VelmodSay) {
  if (options.engine_enabled) {
    engine_ = std::make_unique<PacketEngineLink>(options.engine, identity_.call_sign, VelmodSay);
  }
  if (options.aprs_is.enabled) {
    aprs_is_ = std::make_unique<AprsIsLink>(options.aprs_is, identity_.call_sign, VELMO_VERSION, VelmodSay);
  }
  recorder_.Update(identity_, LinkStatuses(), "", 0, "");
}

base::Status VelmodDaemon::Prepare() {
  if (auto listening = endpoint_.Listen(); !listening) return listening;
  runner_.SetEngine(kEngineHost, endpoint_.port());
  return base::Ok();
}

void VelmodDaemon::Report(const std::string& line) { VelmodSay(line); }

base::Status VelmodDaemon::ServeStatusPage(const HttpSetting& http) {
  return status_server_.Start("the status page", http.address, http.port, StatusPaths(),
                              [this](const std::string& path) { return RenderStatusPath(path, recorder_.Snapshot()); });
}

Link* VelmodDaemon::LinkFor(velmod::Via via) {
  return via == velmod::Via::Radio ? static_cast<Link*>(engine_.get()) : aprs_is_.get();
}

base::Status VelmodDaemon::SendOver(velmod::Via via, const std::string& from, const aprs::AddressPath& path,
                                    const std::string& info) {
  Link* link = LinkFor(via);
  if (!link) return base::Error(std::string("velmod has no ") + velmod::ViaName(via) + " link");
  return link->Send(from, path, info);
}

base::Status VelmodDaemon::SendMessage(velmod::Via via, const std::string& info) {
  return SendOver(via, identity_.call_sign, identity_.path, info);
}

base::Status VelmodDaemon::StartVelmo(velmod::QuestionId id, const station_folder::HeardQuestion& question,
                                      const std::string& asked_of, velmod::Via via) {
  run_ = VelmoRun{via, base::UpperCp1252(question.sender), base::UpperCp1252(asked_of), 0};
  endpoint_.SetRunning(true);
  auto started = runner_.Start(id, question, asked_of,
                               via == velmod::Via::AprsIs ? kAprsIsVelmoDelays : std::vector<std::string>{});
  if (!started) {
    endpoint_.SetRunning(false);
    run_.reset();
  }
  return started;
}

base::Status VelmodDaemon::SendCopy(const velmod::AnswerCopy& copy) {
  const auto message = aprs::ParseAprsMessage(copy.info);
  const std::string to = message ? message->addressee : "?";
  const auto sent = SendOver(copy.via, copy.from, copy.path, copy.info);
  if (!sent) {
    const std::string why = "not sent over " + std::string(velmod::ViaName(copy.via)) + ": " + sent.error().message();
    Report("a copy of the answer to " + to + " " + why);
    recorder_.Record({velmod::QuestionEventKind::NotSent, to, "", why, copy.via});
    return sent;
  }
  copies_.Sent(copy, std::chrono::steady_clock::now());
  return base::Ok();
}

base::Status VelmodDaemon::ForwardAnswer(const engine::UnprotoFrame& frame) {
  if (!run_) return base::Error("no velmo runs");
  // velmo answers the asker; nothing else goes out in the station's name.
  const auto message = aprs::ParseAprsMessage(frame.info);
  if (!message || base::UpperCp1252(message->addressee) != run_->asker) {
    Report("velmo's endpoint: a frame that is no message to " + run_->asker + " was not passed on");
    return base::Error("not a message to the asker");
  }
  const velmod::AnswerCopy copy{run_->via, frame.from, frame.path, frame.info};
  const auto now = std::chrono::steady_clock::now();
  switch (copies_.Offer(copy, now)) {
    case velmod::AnswerCopies::Decision::SendNow: break;
    case velmod::AnswerCopies::Decision::Held:
      Report("second copy of the answer to " + run_->asker + " held for " +
             std::to_string(velmod::AprsIsRepeatDelay.count()) +
             " s after the first (APRS-IS drops a copy within 30 s), unless " + run_->asker + " acknowledges it first");
      return base::Ok();
    case velmod::AnswerCopies::Decision::Acknowledged:
      Report("second copy of the answer to " + run_->asker + " not needed: " + run_->asker + " acknowledged it");
      return base::Ok();
  }
  auto sent = SendCopy(copy);
  if (sent) ++run_->copies_sent;
  return sent;
}

void VelmodDaemon::SendDueCopies(SteadyTime now) {
  for (const auto& copy : copies_.TakeDue(now)) {
    if (SendCopy(copy)) Report("second copy of the answer sent over " + std::string(velmod::ViaName(copy.via)));
  }
}

void VelmodDaemon::OnVelmoEnded(velmod::VelmoEnding ending, SteadyTime now) {
  if (ending.answered() && (!run_ || run_->copies_sent == 0)) {
    Report("velmo ended with status 0, but none of its answer went out");
    ending = velmod::VelmoEnding::Exited(velmod::VelmoExitNotSent);
  }
  endpoint_.SetRunning(false);
  run_.reset();
  listener_.OnVelmoEnded(ending, now);
}

void VelmodDaemon::ReloadSettings(const char* cause) {
  auto identity = station_folder::ReadStationIdentity(folder_);
  if (!identity) {
    const std::string why = "the settings are not valid: " + identity.error().message();
    if (listener_.paused_because() != why) {
      Report(std::string(cause) + ": no questions are taken (nor acknowledged) until the settings are valid; " +
             why);
    }
    listener_.PauseTaking(why);
    return;
  }
  const bool was_paused = !listener_.paused_because().empty();
  listener_.ResumeTaking();
  if (*identity == identity_) {
    Report(std::string(cause) + ": settings read again, nothing changed" +
           (was_paused ? "; questions are taken again" : ""));
    return;
  }
  Report(std::string(cause) + ": settings changed: call sign " + identity_.call_sign + " -> " + identity->call_sign +
         ", path " + identity_.path_text + " -> " + identity->path_text);
  identity_ = std::move(*identity);
  listener_.SetStationCallSign(identity_.call_sign);
  if (engine_) engine_->SetListeningFor(identity_.call_sign);
  if (aprs_is_) aprs_is_->SetCallSign(identity_.call_sign, std::chrono::steady_clock::now());
}

bool VelmodDaemon::HandleSignals(int signal_fd, bool* stopping) {
  for (;;) {
    const auto received = os::ReadSignal(signal_fd);
    if (!received) {
      VelmodSay(received.error().message());
      return false;
    }
    if (!*received) return true;
    const int number = (*received)->number;
    if (number == SIGCHLD || *stopping) continue;
    // SIGHUP sent by someone (kill, systemctl reload) reads the settings; the
    // kernel's, for a terminal that hung up (a closed SSH session), ends a
    // velmod run in the foreground as SIGTERM would.
    const bool hang_up = number == SIGHUP && (*received)->code == SI_KERNEL;
    if (number == SIGHUP && !hang_up) {
      ReloadSettings("SIGHUP");
      continue;
    }
    VelmodSay(std::string("stopping on ") + (hang_up ? "the terminal's hang-up" : strsignal(number)) +
              (listener_.velmo_running() ? "; letting the running velmo finish" : ""));
    *stopping = true;
    listener_.Shutdown();
  }
}

std::vector<LinkStatus> VelmodDaemon::LinkStatuses() const {
  std::vector<LinkStatus> links;
  if (engine_) {
    links.push_back(engine_->status());
  } else {
    LinkStatus off;
    off.name = "engine";
    off.problem = "off (VELMOD_ENGINE=off)";
    links.push_back(off);
  }
  if (aprs_is_) links.push_back(aprs_is_->status());
  links.push_back(endpoint_.status());
  return links;
}

void VelmodDaemon::UpdateLinks(SteadyTime now) {
  if (engine_) {
    listener_.SetLinkReady(velmod::Via::Radio, engine_->CanSend(), now, engine_->status().problem);
  } else {
    listener_.SetLinkReady(velmod::Via::Radio, false, now, "no packet engine (VELMOD_ENGINE=off)");
  }
  if (aprs_is_) {
    listener_.SetLinkReady(velmod::Via::AprsIs, aprs_is_->CanSend(), now, aprs_is_->WhyNotSending());
  } else {
    listener_.SetLinkReady(velmod::Via::AprsIs, false, now, "no APRS-IS link (VELMOD_APRSIS is not set)");
  }
}

int VelmodDaemon::Run(int signal_fd) {
  bool stopping = false;
  int status = velmod::ExitStopped;
  Link* const links[] = {engine_.get(), aprs_is_.get()};
  const velmod::Via vias[] = {velmod::Via::Radio, velmod::Via::AprsIs};
  while (!stopping || listener_.velmo_running()) {
    auto now = std::chrono::steady_clock::now();
    long long timeout_ms = 1000;
    for (Link* link : links) {
      if (!link) continue;
      if (!stopping) link->ConnectWhenDue(now);
      if (link->fd() < 0 && !stopping) timeout_ms = std::min<long long>(timeout_ms, link->TimeUntilDue(now).count());
    }
    UpdateLinks(now);  // a link just made can take the questions that come with it
    if (const auto due = copies_.NextDue()) {
      timeout_ms = std::min<long long>(timeout_ms, std::chrono::ceil<std::chrono::milliseconds>(*due - now).count());
    }

    pollfd fds[5] = {{signal_fd, POLLIN, 0},
                     {links[0] ? links[0]->fd() : -1, POLLIN, 0},
                     {links[1] ? links[1]->fd() : -1, POLLIN, 0},
                     {endpoint_.listen_fd(), POLLIN, 0},
                     {endpoint_.client_fd(), POLLIN, 0}};
    if (::poll(fds, 5, static_cast<int>(std::clamp<long long>(timeout_ms, 0, 1000))) < 0 && errno != EINTR) {
      VelmodSay(std::string("cannot wait for events: ") + std::strerror(errno));
      return velmod::ExitSystemFailure;
    }
    now = std::chrono::steady_clock::now();

    if (!HandleSignals(signal_fd, &stopping)) return velmod::ExitSystemFailure;
    if (!stopping && !lock_.StillAt(folder_.velmod_lock())) {
      // Another velmod may lock the new folder; this one must not answer
      // from files it no longer holds.
      VelmodSay(folder_.velmod_lock() + " is no longer the file velmod locked: the station folder was renamed or "
                "replaced; stopping" + std::string(listener_.velmo_running() ? "; letting the running velmo finish" : ""));
      stopping = true;
      status = velmod::ExitFolderChanged;
      listener_.Shutdown();
    }
    if (settings_watch_.Changed()) ReloadSettings("the settings file changed");
    // The links first: one that was lost is known lost before velmo's frames
    // are passed to it.
    const std::string heard_at = VelmodTimeText(std::chrono::system_clock::now());
    for (int i = 0; i < 2; ++i) {
      if (!links[i]) continue;
      if (fds[1 + i].revents & (POLLIN | POLLHUP | POLLERR)) {
        links[i]->Receive(
            [&](const std::string& source, std::string_view info) {
              listener_.OnPacket(source, info, vias[i], now, heard_at);
            },
            now);
      }
      links[i]->OnTick(now);
    }
    UpdateLinks(now);
    if (run_) {
      if (Link* link = LinkFor(run_->via); !link || !link->CanSend()) {
        endpoint_.Drop(std::string("the ") + velmod::ViaName(run_->via) + " link cannot send now");
      }
    }
    // velmo's frames before its ending: what it sent before it ended counts.
    if (fds[3].revents & POLLIN) endpoint_.Accept();
    endpoint_.Receive(
        [this](const std::string& call) {
          Link* link = run_ ? LinkFor(run_->via) : nullptr;
          return run_ && call == run_->asked_of && link && link->CanSend();
        },
        [this](const engine::UnprotoFrame& frame) { return ForwardAnswer(frame); });
    if (const auto ending = runner_.Reap()) OnVelmoEnded(*ending, now);
    SendDueCopies(now);
    listener_.OnTick(now);
    recorder_.Update(identity_, LinkStatuses(), listener_.answering(), listener_.queued(), listener_.paused_because());
  }
  if (copies_.held() > 0) {
    VelmodSay(std::to_string(copies_.held()) + " held second cop" + (copies_.held() == 1 ? "y" : "ies") +
              " of answers not sent: velmod stops (the first copies went out)");
  }
  VelmodSay("stopped");
  return status;
}

}  // namespace velmod_runtime
