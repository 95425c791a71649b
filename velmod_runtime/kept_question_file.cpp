#include "velmod_runtime/kept_question_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/regular_file.h"
#include "base/replacement_file.h"
#include "station_folder/text_file.h"

namespace velmod_runtime {
namespace {

// Room for the largest queue velmod takes (VELMOD_QUEUE, 1000 questions).
constexpr std::size_t kMaxFileBytes = 1 << 20;

}  // namespace

std::vector<velmod::KeptQuestion> KeptQuestionFile::Load(velmod::WallTime wall_now) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path_, error))) return {};
  const auto text = station_folder::ReadSmallFile(path_, kMaxFileBytes);
  auto parsed = text ? velmod::ParseKeptQuestions(*text) : base::Result<std::vector<velmod::KeptQuestion>>(text.error());
  if (parsed) return std::move(*parsed);
  // Set aside under a name of its own, so that a person can look at it.
  std::string stamp = velmod::UtcText(wall_now);
  std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
  std::string aside = path_ + ".damaged-" + stamp;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
    aside = path_ + ".damaged-" + stamp + "-" + std::to_string(n);
  }
  std::filesystem::rename(path_, aside, error);
  report_(path_ + ": " + parsed.error().message() + "; none of it is answered: " +
          (error ? "it could not be set aside (" + error.message() + ") and stays as it is"
                 : "set aside as " + aside));
  return {};
}

base::Status KeptQuestionFile::Keep(const velmod::TakenQuestion& taken) {
  const auto kept = velmod::KeptOf(taken);
  kept_.Add(taken.id, kept);
  unwritten_ += velmod::KeptLine(taken.id, kept);
  return base::Ok();
}

void KeptQuestionFile::MarkAnswering(velmod::QuestionId id, bool answering) {
  if (!kept_.MarkAnswering(id, answering)) return;
  unwritten_ += velmod::ChangeLine(answering ? "answering" : "waiting", id);
  Flush();
}

void KeptQuestionFile::Settle(velmod::QuestionId id) {
  if (kept_.Remove(id)) unwritten_ += velmod::ChangeLine("settled", id);
}

void KeptQuestionFile::Flush() {
  if (unwritten_.empty() && file_.valid()) return;
  // Written anew now and then, so that the file stays as small as what is
  // kept: the cost of it spread over the many lines appended before.
  if (!file_.valid() || lines_ > 2 * kept_.size() + 64) return Rewrite();
  const auto end = ::lseek(file_.get(), 0, SEEK_END);
  if (const auto written = base::WriteAll(file_.get(), unwritten_, path_); !written) {
    // Never half a line: what was written of it goes, and the file is
    // written anew next time.
    if (end >= 0) (void)::ftruncate(file_.get(), end);
    file_.reset();
    return Say("appending", written.error());
  }
  lines_ += static_cast<std::size_t>(std::count(unwritten_.begin(), unwritten_.end(), '\n'));
  unwritten_.clear();
}

void KeptQuestionFile::Rewrite() {
  unwritten_.clear();
  file_.reset();
  if (const auto written = base::ReplaceFileContent(path_, kept_.Text(), base::ReplacementFile::Links::Refuse);
      !written) {
    return Say("writing it anew", written.error());
  }
  auto opened = base::OpenRegularFile(path_, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (!opened) return Say("opening it", opened.error());
  file_ = std::move(*opened);
  lines_ = kept_.size();
}

void KeptQuestionFile::Say(const std::string& what, const base::Error& error) {
  report_("cannot keep the acknowledged questions (" + what + "): " + error.message() +
          "; they are answered while velmod runs, and kept again at the next change");
}

}  // namespace velmod_runtime
