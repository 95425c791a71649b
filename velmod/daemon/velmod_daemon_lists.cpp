// Where the daemon meets the operator's files that decide what is taken
// and said: the callbook, the blocked senders and the privacy list, each
// read when it changed; one that cannot be read takes no question.

#include "base/counted.h"
#include "base/sanitized.h"
#include "velmod/daemon/velmod_daemon.h"

namespace velmod_runtime {

void VelmodDaemon::CheckCallbook() {
  const auto callbook = callbook_.Check();
  recorder_.SetCallbook(callbook);
  recorder_.SetProblems("callbook", velmod::CallbookProblems(callbook));
  callbook_problem_ = callbook.problem;
  UpdateTaking();
}

void VelmodDaemon::LoadBlocked() {
  const auto text = env_.files().Read(folder_.blocked(), velmod::SenderPatterns::MaxBytes);
  if (!text) {
    // The list as it was stands, and no question is taken: a sender the
    // operator blocked must not be answered because the file could not be read.
    blocked_problem_ = text.error().Within("the blocked senders cannot be read").message();
    if (blocked_unreadable_.Begins()) {
      Say(blocked_problem_ + "; no question is taken (nor acknowledged) until it is mended");
    }
    ShowListProblems();
    return UpdateTaking();
  }
  blocked_problem_.clear();
  if (blocked_unreadable_.Ends()) Say(folder_.blocked() + " is read again: questions are taken again");
  std::vector<station_folder::ListProblem> problems;
  auto blocked = velmod::SenderPatterns::Parse(text->value_or(""), &problems);
  blocked_line_problems_.clear();
  for (const auto& problem : problems) {
    blocked_line_problems_.push_back(base::Sanitized(station_folder::ListProblemText(folder_.blocked(), problem)));
    Say(blocked_line_problems_.back());
  }
  if (*text) {
    Say(folder_.blocked() + " holds " + base::Counted(blocked.size(), "pattern") +
        ": questions from senders it matches are neither acknowledged nor answered");
  }
  recorder_.SetBlockedPatterns(blocked.size());
  listener_.SetBlocked(std::move(blocked));
  ShowListProblems();
  UpdateTaking();
}

void VelmodDaemon::LoadPrivacyIfChanged() {
  if (privacy_.LoadIfChanged()) PrivacyRead();
}

void VelmodDaemon::PrivacyRead() {
  recorder_.SetPrivacyCalls(privacy_.size());
  // The page says no more of a station the list names than an answer would.
  recorder_.ForgetHeard([this](const std::string& station) { return privacy_.Names(station); });
  ShowListProblems();
  UpdateTaking();
}

void VelmodDaemon::ShowListProblems() {
  std::vector<std::string> problems = privacy_.line_problems();
  problems.insert(problems.end(), blocked_line_problems_.begin(), blocked_line_problems_.end());
  recorder_.SetListProblems(std::move(problems));
  recorder_.SetProblems(folder_.privacy(), velmod::ListProblems(velmod::OperatorList::Privacy, folder_.privacy(),
                                                               privacy_.problem(), privacy_.line_problems()));
  recorder_.SetProblems(folder_.blocked(), velmod::ListProblems(velmod::OperatorList::Blocked, folder_.blocked(),
                                                               blocked_problem_, blocked_line_problems_));
}

void VelmodDaemon::UpdateTaking() {
  recorder_.SetProblems("settings", velmod::SettingsProblems(settings_problem_));
  // The settings first: without a valid station nothing else matters.
  const std::string& why = !settings_problem_.empty()   ? settings_problem_
                           : !callbook_problem_.empty() ? callbook_problem_
                           : !privacy_.problem().empty() ? privacy_.problem()
                                                         : blocked_problem_;
  if (why.empty()) return listener_.ResumeTaking();
  listener_.PauseTaking(why);
}

}  // namespace velmod_runtime
