#include "velmod_runtime/kept_question_file.h"

#include <cstdio>
#include <filesystem>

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
  kept_.Add(taken.id, velmod::KeptOf(taken));
  changed_ = true;
  return base::Ok();
}

void KeptQuestionFile::MarkAnswering(velmod::QuestionId id, bool answering) {
  if (kept_.MarkAnswering(id, answering)) Write("marking an answer going out");
}

void KeptQuestionFile::Settle(velmod::QuestionId id) { changed_ = kept_.Remove(id) || changed_; }

void KeptQuestionFile::Flush() {
  if (changed_) Write("keeping the acknowledged questions");
}

void KeptQuestionFile::Write(const char* after) {
  changed_ = false;
  const auto written = base::ReplaceFileContent(path_, kept_.Text(), base::ReplacementFile::Links::Refuse);
  if (!written) report_("cannot keep the acknowledged questions (" + std::string(after) + "): " + written.error().message());
}

}  // namespace velmod_runtime
