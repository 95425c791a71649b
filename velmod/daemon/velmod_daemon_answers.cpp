// Where the answers reach the world: a question looked up aside with
// velmo's code, its answer made from what was found and handed to the
// answer half, its frames to the outbox, what is awaited to its file, the
// half's wakes to a timer that only queues an input, and the request
// log's line. What the answer half decides is velmod::AnswerOut's; this
// is how the daemon carries it out.
#include "os/locale_text.h"
#include "station_folder/request_log.h"
#include "velmod/answers/answer_lookup.h"
#include "velmod/daemon/kept_file.h"
#include "velmod/daemon/velmod_daemon.h"

namespace velmod_runtime {

void VelmodDaemon::LoadAnswers() {
  const auto text = env_.files().Read(folder_.velmod_answers(), 1024 * 1024);
  if (!text) return Say(text.error().Within("the answers awaiting an ack cannot be read").message());
  if (*text) Carry(answers_.Load(**text, env_.Now(), env_.WallNow()));
}

velmod::Actions VelmodDaemon::LookUp(velmod::TakenQuestion taken) {
  // In the form the asker's client shows.
  const velmod::ChosenForm form = clients_.clients().FormFor(taken.sender, station_form_);
  taken.air_form = form.Text();
  LookUpAside(env_, LookupOf(taken, folder_, owner_call_, short_form_only_), alive_,
              [this, taken, form](base::Result<velmo::LookupOutcome> outcome) {
                inputs_.emplace_back(Found{taken, form, std::move(outcome)});
              });
  return scheduler_.Started(taken);
}

velmod::Actions VelmodDaemon::AnswerFound(Found& found) {
  const velmod::TakenQuestion& taken = found.taken;
  const auto now = env_.Now();
  if (!found.outcome) return scheduler_.Failed(taken, found.outcome.error().message(), now);
  if (const auto why = WhyLinkCannotSend(taken.link); !why.empty()) {
    return scheduler_.NotOut(taken, "its answer could not go out: " + why, now);
  }
  // The answer's numbers are taken, and kept, before any of it can go.
  const int first = numbers_.Take(taken.sender);
  KeepNumbers();
  const std::string& reply = found.outcome->reply_text;
  return answers_.Answer(taken, AnswerPartsOf(taken, reply, found.form, first, identity_.path), reply, now,
                         env_.WallNow());
}

velmod::Actions VelmodDaemon::SendFrame(const velmod::OutgoingFrame& frame) {
  if (const auto queued = outbox_.Send(frame); !queued) return FrameNotSent(frame, queued.error().message());
  return {};
}

velmod::Actions VelmodDaemon::FrameNotSent(const velmod::OutgoingFrame& frame, const std::string& why, bool dropped) {
  if (frame.IsAnswerPart() && dropped) return answers_.Dropped(frame, why, env_.Now(), env_.WallNow());
  if (frame.IsAnswerPart()) return answers_.NotSent(frame, why, env_.Now());
  NotSent(frame, why);
  return {};
}

void VelmodDaemon::DropWaiting(const velmod::DropWaiting& drop) {
  // An APRS-IS feed may carry thousands of acks a second; most find
  // nothing waiting.
  if (outbox_.waiting() == 0) return;
  outbox_.Drop([&](const velmod::OutgoingFrame& frame) {
    return frame.IsAnswerPart() && frame.to == drop.to && frame.number == drop.number;
  });
}

bool VelmodDaemon::KeepAnswers(const velmod::KeepAnswers& keep) {
  return KeepFile(env_, folder_.velmod_answers(), keep.text, "the answers awaiting an ack", answers_unkept_,
                  [this](const std::string& line) { Say(line); });
}

void VelmodDaemon::WakeAnswers(const velmod::WakeAnswers&) {
  // As the half stands now: what was carried out after the wake was
  // returned (a log line tried again later) may have moved it.
  const auto at = answers_.NextDue();
  if (!at) return answers_due_.Stop();
  answers_due_.Start(std::max(*at - env_.Now(), env::Duration::zero()), [this] { inputs_.emplace_back(AnswersDue{}); });
}

velmod::Actions VelmodDaemon::WriteLogLine(const velmod::LogAnswer& log) {
  using Logged = velmod::AnswerOut::Logged;
  const auto before = env_.files().Identify(folder_.log());
  const std::uint64_t length = before.exists ? before.size : 0;
  // Noted before a restart and the log grew since: the line went in then.
  if (log.unless_log_grew_from && *log.unless_log_grew_from != length) {
    return answers_.LogLineEnded(log.key, Logged::Before);
  }
  // Owed by a velmo of a build before: it wrote it if the log ends in it.
  if (log.unless_logged_last) {
    const auto last = env_.files().LastLine(folder_.log());
    const auto logged = last ? station_folder::ReplyTextOfLogLine(*last, log.asker) : std::nullopt;
    if (logged && logged->starts_with(log.reply)) return answers_.LogLineEnded(log.key, Logged::Before);
  }
  // Noted with the log's length before it is appended, so that a velmod
  // killed in between writes it once: only when the log is still that long.
  if (!KeepAnswers(answers_.LogLineBegins(log.key, length))) return answers_.LogLineDeferred(log.key, env_.Now());
  const auto at = env_.WallNow();
  const std::string line = station_folder::RequestLogLine(os::LocalTimeText("%x", at), os::LocalTimeText("%X", at),
                                                          log.asker, log.reply);
  base::Status written = base::Ok();
  if (!before.exists) {
    written = env_.files().Replace(folder_.log(), line);  // no log yet: made with its first line
  } else if (auto file = env_.files().OpenAppend(folder_.log()); !file) {
    written = file.error();
  } else {
    written = (*file)->Append(line);
  }
  if (written) recorder_.LogLineWritten();
  return answers_.LogLineEnded(log.key, written ? Logged::Now : Logged::Failed,
                               written ? "" : written.error().message());
}

}  // namespace velmod_runtime
