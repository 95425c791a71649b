#include "velmod/questions/kept_question_file.h"

#include <algorithm>

namespace velmod_runtime {
namespace {

// Room for the largest queue velmod takes (VELMOD_QUEUE, 1000 questions).
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

std::vector<velmod::KeptQuestion> KeptQuestionFile::Load(velmod::WallTime wall_now) {
  // Read whole or not at all: a file larger than velmod ever writes is refused.
  const auto text = env_.files().Read(path_, kMaxFileBytes);
  if (text && !*text) return {};
  auto parsed = text ? velmod::ParseKeptQuestions(**text)
                : text.error().kind() == base::ErrorKind::Invalid
                    ? base::Result<std::vector<velmod::KeptQuestion>>(base::Error(
                          "larger than the 1 MiB velmod ever writes there: not velmod's file as it wrote it"))
                    : base::Result<std::vector<velmod::KeptQuestion>>(text.error());
  if (parsed) return std::move(*parsed);
  // Set aside under a name of its own, so that a person can look at it.
  std::string stamp = velmod::UtcText(wall_now);
  std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
  std::string aside = path_ + ".damaged-" + stamp;
  for (int n = 2; env_.files().Identify(aside).exists; ++n) aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
  const auto renamed = env_.files().Rename(path_, aside);
  Note(path_ + ": " + parsed.error().message() + "; none of it is answered: " +
          (!renamed ? "it could not be set aside (" + renamed.error().message() + ") and stays as it is"
                    : "set aside as " + aside));
  return {};
}

void KeptQuestionFile::Keep(const velmod::TakenQuestion& taken) {
  const auto kept = velmod::KeptOf(taken);
  kept_.Add(taken.id, kept);
  unwritten_ += velmod::KeptLine(taken.id, kept);
}

void KeptQuestionFile::MarkAnswering(velmod::QuestionId id, bool answering) {
  if (!kept_.MarkAnswering(id, answering)) return;
  unwritten_ += velmod::ChangeLine(answering ? "answering" : "waiting", id);
  Flush();
}

void KeptQuestionFile::Settle(velmod::QuestionId id) {
  if (kept_.Settle(id)) unwritten_ += velmod::ChangeLine("settled", id);
}

bool KeptQuestionFile::Flush() {
  if (unwritten_.empty() && file_) return true;
  // Written anew now and then, so that the file stays as small as what is
  // kept: the cost of it spread over the many lines appended before.
  if (!file_ || lines_ > 2 * kept_.size() + 64) return Rewrite();
  if (const auto written = file_->Append(unwritten_); !written) {
    // The file is written anew next time: it holds no part of these lines.
    file_.reset();
    return Say("appending", written.error());
  }
  lines_ += static_cast<std::size_t>(std::count(unwritten_.begin(), unwritten_.end(), '\n'));
  unwritten_.clear();
  failing_.Ends();
  return true;
}

bool KeptQuestionFile::Rewrite() {
  unwritten_.clear();
  file_.reset();
  kept_.Prune(env_.WallNow());
  if (const auto written = env_.files().Replace(path_, kept_.Text()); !written) return Say("writing it anew", written.error());
  auto opened = env_.files().OpenAppend(path_);
  if (!opened) return Say("opening it", opened.error());
  file_ = std::move(*opened);
  lines_ = kept_.size();
  if (failing_.Ends()) Note("the acknowledged questions are kept again in " + path_ + "; questions are acknowledged again");
  return true;
}

bool KeptQuestionFile::Say(const std::string& what, const base::Error& error) {
  // Said once while it lasts: a full disk fails every turn.
  if (!failing_.Begins()) return false;
  Note("cannot keep the acknowledged questions (" + what + "): " + error.message() +
           "; no question is acknowledged until the file can be written (the senders retry), and what was "
           "taken is answered while velmod runs");
  return false;
}

}  // namespace velmod_runtime
