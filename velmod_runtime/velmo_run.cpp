/*
 * Follows one velmo process from its start to its ending and decides which of its frames go out.
 * Bytes from the stream pass through the frame reader into a queue; TakeOffered empties the queue,
 * answers registrations at once and checks each UI frame before handing it over. The results for
 * UI frames wait until Reply sends them, so TakeOffered has to come before Reply in a turn. Reap
 * takes in what is still unread, then weighs the exit status against the number of copies passed
 * on.
 */
#include "velmod_runtime/velmo_run.h"

#include "aprs/aprs_message.h"
#include "aprs/message_parts.h"
#include "base/sanitized.h"
#include "base/cp1252.h"
#include "engine/connection.h"
#include "velmod/reply_text.h"

namespace velmod_runtime {
namespace {

// velmo's stream carries a registration, two frames and an unregistration:
// a few hundred bytes.
constexpr env::StreamLimits kVelmoStreamLimits{16 * 1024, 16 * 1024};

// Two paths match when the destination and each digipeater, in the same order, parse to equal call
// signs. The texts themselves may differ as long as they parse alike.
bool SamePath(const aprs::AddressPath& a, const aprs::AddressPath& b) {
  const auto same = [](const std::string& x, const std::string& y) {
    // The first test matters when neither text parses: two empty results would compare equal, and
    // two unreadable names would count as the same station.
    return aprs::CallSign::Parse(x) && aprs::CallSign::Parse(x) == aprs::CallSign::Parse(y);
  };
  if (!same(a.destination, b.destination) || a.digipeaters.size() != b.digipeaters.size()) return false;
  for (std::size_t i = 0; i < a.digipeaters.size(); ++i) {
    if (!same(a.digipeaters[i], b.digipeaters[i])) return false;
  }
  return true;
}

}  // namespace

VelmoRun::VelmoRun(env::Env& env, velmod::TakenQuestion taken, const LinkSet& links, aprs::AddressPath path,
                   env::StartedProcess started, Limits limits, HandOver hand_over, velmod::EventSink& events)
    : taken_(std::move(taken)),
      path_(std::move(path)),
      process_(std::move(started.process)),
      reader_(engine::Connection::KeptDataBytes),
      links_(links),
      limits_(limits),
      hand_over_(std::move(hand_over)),
      events_(events),
      stop_(env),
      kill_(env) {
  // A run may start without a stream. Then no frame ever reaches the queue, and only the process
  // and its timers are followed.
  if (started.stream) {
    stream_ = std::make_unique<env::BufferedStream>(
        std::move(started.stream), kVelmoStreamLimits,
        [this](std::string_view bytes) {
          reader_.Feed(bytes, [this](const engine::FrameHeader& header, const std::string& data, bool truncated) {
            if (stream_) OnFrame(header, data, truncated);
          });
        },
        [this](bool, const std::string&) { stream_.reset(); });
  }
  // Ending an overlong run takes two steps: Stop(false) at the time limit, then Stop(true) once
  // kill_grace has passed as well. With the default limits that is after 60 s and after 65 s.
  // stopped_ is set first, so that Reap can tell a signal that followed velmod's own stop from one
  // that came from elsewhere.
  stop_.Start(limits_.time_limit, [this] {
    stopped_ = true;
    auto event = velmod::EventOf(
        velmod::QuestionEventKind::Stopped, taken_,
        "still runs after " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits_.time_limit).count()) +
            " s: stopping it");
    event.subject = velmod::Subject::Velmo;
    events_.Record(event);
    process_->Stop(false);
    kill_.Start(limits_.kill_grace, [this] { process_->Stop(true); });
  });
}

VelmoRun::~VelmoRun() = default;

void VelmoRun::Say(const std::string& line) { events_.Record(velmod::Note(line)); }

// Returns false on both paths so that PassOn can return its result directly. Only the first
// refusal is said and kept in refused_why_; later ones leave both the log and the kept reason as
// they are.
bool VelmoRun::Refuse(const std::string& why) {
  if (!refused_.Begins()) return false;
  refused_why_ = why;
  Say("velmo's stream: " + why + "; not passed on (said once per run)");
  return false;
}

void VelmoRun::CloseStream(const std::string& why) {
  if (!stream_) return;
  Say("velmo's stream: closing it: " + why);
  stream_.reset();
}

void VelmoRun::LinkDown(const std::string& why) { CloseStream(why); }

void VelmoRun::OnRegister(const engine::FrameHeader& header) {
  const auto call = aprs::CallSign::Parse(header.call_from);
  const bool accepted = call == taken_.asked_of && LinkCanSend();
  // An accepted registration holds for the rest of the run: a later one that is refused gets a
  // refusing answer but does not take back the right to send frames.
  registered_ = registered_ || accepted;
  if (!accepted) {
    Say("velmo's stream: registration of " + base::Sanitized(header.call_from) + " refused");
  }
  if (!stream_) return;  // closed this turn (its link went down)
  if (auto sent = stream_->Send(engine::RegisterAnswerFrame(header.call_from, accepted)); !sent) {
    CloseStream(sent.error().message());
  }
}

// The order of the checks counts: the message is known to be present before its number is read,
// and the number before it is looked up. Nothing is changed here, so a refused frame uses up
// neither a part nor a copy.
std::string VelmoRun::Refusal(const engine::UnprotoFrame& frame, const std::optional<aprs::AprsMessage>& message) const {
  if (!registered_) return "a frame before a registration";
  if (aprs::CallSign::Parse(frame.from) != taken_.asked_of) return "a frame from " + base::Sanitized(frame.from);
  if (!SamePath(frame.path, path_)) return "a frame through another path than the station's";
  if (!message || message->is_ack_or_reject || aprs::CallSign::Parse(message->addressee) != taken_.sender) {
    return "a frame that is no answer to " + taken_.sender.text();
  }
  if (!message->number) return "an answer without a message number";
  const auto part = parts_.find(*message->number);
  if (part == parts_.end()) {
    // The limit on parts applies only to a number not seen before. A further copy of a known part
    // is still allowed when the answer already has all its parts.
    if (parts_.size() >= static_cast<std::size_t>(velmod::MaxAnswerParts)) {
      return "a frame past the answer's " + std::to_string(velmod::MaxAnswerParts) + " parts";
    }
    return "";
  }
  if (part->second.info != frame.info) return "a copy that differs from the part of its number";
  if (part->second.copies >= MaxAnswerCopies) return "a frame past a part's two copies";
  return "";
}

// Only queues the frame, as this runs inside the stream's own read: handling it here could close
// and destroy the stream while it is still reading.
void VelmoRun::OnFrame(const engine::FrameHeader& header, const std::string& data, bool truncated) {
  offered_.push_back({header, data, truncated});
}

void VelmoRun::TakeOffered() {
  // The queue is emptied before the first frame is handled, so a frame that arrives meanwhile goes
  // into a fresh queue and waits for the next call.
  for (const auto& frame : std::exchange(offered_, {})) {
    switch (frame.header.kind) {
      case engine::FrameKind::Register: OnRegister(frame.header); continue;
      case engine::FrameKind::Unregister: continue;
      case engine::FrameKind::SendUnproto:
      case engine::FrameKind::SendUnprotoVia: break;
      default: Refuse("a frame of a kind velmo does not send"); continue;
    }
    // Every UI frame gets its answer: velmo counts and logs an answer only
    // when a copy of it was passed on.
    // It hears so after the turn, once what was passed on is kept
    // (VelmodDaemon::AfterTurn): a velmod that dies before has told it nothing.
    const bool passed = PassOn(frame.header, frame.data, frame.truncated);
    replies_.push_back(engine::PassedOnAnswerFrame(frame.header.call_from, passed));
  }
}

void VelmoRun::Reply() {
  // Replies left over when the stream closes are dropped, not kept for a later turn.
  for (const auto& reply : std::exchange(replies_, {})) {
    if (!stream_) return;
    if (auto sent = stream_->Send(reply); !sent) CloseStream(sent.error().message());
  }
}

bool VelmoRun::PassOn(const engine::FrameHeader& header, const std::string& data, bool truncated) {
  const auto frame = truncated ? std::nullopt : engine::DecodeUnprotoFrame(header, data);
  if (!frame) return Refuse("a frame that cannot be read");
  // The answer is read once, here: the copies carry what it holds.
  const auto message = aprs::ParseAprsMessage(frame->info);
  if (const std::string why = Refusal(*frame, message); !why.empty()) return Refuse(why);
  // Checked after Refusal, so a good copy that meets a link that is down is not counted as
  // refused: it is said each time, leaves refused_why_ alone and does not count towards the part's
  // copies.
  if (!LinkCanSend()) {
    Say("velmo's stream: a copy of the answer not passed on: the " +
                  velmod::LinkName(taken_.link) + " link cannot send now");
    return false;
  }
  const velmod::AnswerCopy copy{taken_.link, aprs::Packet::Through(taken_.asked_of.text(), frame->path, frame->info),
                                taken_.sender, message->number.value_or(""),
                                aprs::PartPlaceOf(message->text).of, message->text};
  // The counter is compared before it is raised, so only the run's first copy is marked as first.
  // An answer of two parts with two copies each makes four calls: true, then false three times.
  hand_over_(copy, copies_passed_ == 0);
  ++copies_passed_;
  // Must come before the lookup below, since operator[] creates the entry and the number would
  // then never be added to part_order_.
  if (!parts_.contains(*message->number)) part_order_.push_back(*message->number);
  auto& part = parts_[*message->number];
  part.info = frame->info;
  part.text = message->text;
  ++part.copies;
  return true;
}

std::optional<velmod::VelmoEnding> VelmoRun::Reap() {
  if (stream_) stream_->ReadNow();  // what it sent before it ended counts
  TakeOffered();
  const auto exit = process_->Reap();
  if (!exit) return std::nullopt;
  // Both timers act on process_, so they are stopped as soon as it has been reaped.
  stop_.Stop();
  kill_.Stop();
  auto ending = exit->signalled ? velmod::VelmoEnding::Signalled(exit->code) : velmod::VelmoEnding::Exited(exit->code);
  // A velmo that velmod stopped before any copy went out matches none of these cases and keeps its
  // own ending. One ended by signal 9 after a single copy takes the last case: it becomes
  // Exited(0) and leaves a log line owed.
  if (ending.answered() && copies_passed_ == 0) {
    Say("velmo ended with status 0, but none of its answer went out");
    ending = velmod::VelmoEnding::Exited(velmod::VelmoExitNotSent);
  } else if (exit->signalled && copies_passed_ == 0 && !stopped_) {
    Say("velmo for " + taken_.who() + " was ended by signal " + std::to_string(exit->code) +
             " before any of its answer went out: it is run again");
    ending = velmod::VelmoEnding::Exited(velmod::VelmoExitNotSent);
  } else if (!ending.answered() && copies_passed_ > 0) {
    Say("velmo for " + taken_.who() + " " + ending.Text() +
             " after its answer went out: answered, and its request log line written by velmod");
    owed_line_ = LineForVelmo();
    ending = velmod::VelmoEnding::Exited(0);
  }
  // Set last, because the cases above may have replaced the whole ending.
  ending.stopped = stopped_;
  return ending;
}

velmod::LogAnswer VelmoRun::LineForVelmo() {
  std::vector<std::string> texts;
  // Goes by part_order_ because the map sorts its numbers as text, which would put "10" before
  // "9". Each number is in the list once, so a part sent twice gives its text once.
  for (const auto& number : part_order_) texts.push_back(parts_[number].text);
  return {taken_.sender.text(), velmod::ReplyTextOfParts(texts), "the answer to " + taken_.who(), true};
}

}  // namespace velmod_runtime
