/*
 * Keeps the parsed list in step with its file, and turns one station's request into at most one
 * appended line and one reply text. Load replaces the list only after a successful read, and notes
 * how the file ends its lines, which Append relies on. Request turns away a foreign call, reloads,
 * then checks the list, the read problem and the bounds in that order before it writes; afterwards
 * it updates the copy in memory itself.
 */
#include "velmod/questions/privacy_requests.h"

#include "base/counted.h"
#include "base/sanitized.h"

namespace velmod_runtime {

bool PrivacyRequests::LoadIfChanged() {
  // loaded_ makes the first call read even when the watch reports no change.
  if (!watch_.Changed() && loaded_) return false;
  Load();
  return true;
}

void PrivacyRequests::Load() {
  // Set before the read, so a failed first read also waits for the watch to report a change before
  // it is tried again.
  loaded_ = true;
  const auto text = env_.files().Read(path_, station_folder::PrivacyList::MaxBytes);
  if (!text) {
    // velmo refuses to answer from a list it cannot read: no question is
    // taken meanwhile. The list read before stands for "CALL p".
    problem_ = text.error().Within("the privacy list cannot be read").message();
    if (unreadable_.Begins()) Say(problem_ + "; no question is taken (nor acknowledged) until it is mended");
    return;
  }
  problem_.clear();
  if (unreadable_.Ends()) Say(path_ + " is read again: questions are taken again");
  // A read that succeeds but holds no content parses as an empty list, and the size line below is
  // left out.
  const std::string& content = text->value_or("");
  std::vector<station_folder::ListProblem> problems;
  list_ = station_folder::PrivacyList::Parse(content, &problems);
  line_problems_.clear();
  for (const auto& problem : problems) {
    line_problems_.push_back(base::Sanitized(station_folder::ListProblemText(path_, problem)));
    Say(line_problems_.back());
  }
  const auto first_end = content.find('\n');
  // Only the first line end is looked at: in "a\r\nb" first_end is 2 and the byte before it is
  // '\r', so added lines end in "\r\n". The test for first_end > 0 keeps the index valid when the
  // file begins with a line end.
  line_end_ = first_end != std::string::npos && first_end > 0 && content[first_end - 1] == '\r' ? "\r\n" : "\n";
  last_line_open_ = !content.empty() && content.back() != '\n';
  if (*text) Say(path_ + " holds " + base::Counted(list_.size(), "call") + " answered in part or not at all");
}

base::Status PrivacyRequests::Append(const std::string& line) {
  if (!env_.files().Identify(path_).exists) {
    return env_.files().Replace(path_, "# velmod: calls answered in part (town) or not at all (hide)\n" + line + "\n");
  }
  auto file = env_.files().OpenAppend(path_);
  if (!file) return file.error();
  // A last line without its line end (as many editors and `echo -n` leave
  // it) would join the added one into a line that is no entry.
  return (*file)->Append((last_line_open_ ? line_end_ : "") + line + line_end_);
}

std::string PrivacyRequests::Request(const aprs::CallSign& sender, const std::string& named) {
  const std::string call = station_folder::PrivacyList::BaseCall(sender.text());
  const auto say = [&](const std::string& what) {
    Say("privacy asked by " + sender.text() + (named.empty() ? "" : " for \"" + named + "\"") + ": " + what);
  };
  if (!named.empty() && station_folder::PrivacyList::BaseCall(named) != call) {
    say("another station's call: nothing changed");
    return "Privacy: only for your own call; send privacy from it";
  }
  LoadIfChanged();  // the operator's edits count first
  // Looked up before problem_ is tested, so a listed call gets its answer from the last good list
  // even while the file cannot be read.
  if (const auto choice = list_.For(call)) {
    say("the list says so already");
    return choice == station_folder::PrivacyChoice::Hide ? "Privacy: " + call + " is not answered at all"
                                                          : "Privacy: " + call + " is answered with its town only";
  }
  if (!problem_.empty()) {
    say("not kept: " + problem_);
    return "Privacy: not kept this time; the operator is told";
  }
  // Anyone can send from any call: what requests add is bounded.
  const auto now = env_.Now();
  // Allows only asks; the hour's share is spent after a successful Append, so a failed write uses
  // none of it.
  if (list_.size() >= MaxCallsForRequests || !added_.Allows(1, now)) {
    const std::string why = list_.size() >= MaxCallsForRequests
                                ? path_ + " holds " + base::Counted(list_.size(), "call") +
                                      ": requests over the air add no more; the operator adds them"
                                : base::Counted(MaxAddedPerHour, "call") + " added by requests in the last hour already";
    if (bounded_.Begins()) Say("privacy requests not kept: " + why + " (said once while it lasts)");
    return "Privacy: not kept now; try again in an hour";
  }
  const std::string line = call + " town";
  if (const auto kept = Append(line); !kept) {
    say("not kept: " + kept.error().message());
    return "Privacy: not kept this time; the operator is told";
  }
  // Reached only when a request has been written, so the bound counts as over at the next kept
  // entry, not when the hour passes.
  if (bounded_.Ends()) Say("privacy requests are kept again");
  added_.Spend(1, now);
  // Seen below stops this line from causing a reload, so the entry has to be added here, or the
  // same sender's next request would append it twice. Append has closed the last line; an open
  // flag left set would put an empty line before the next entry.
  list_.Add(call, station_folder::PrivacyChoice::Town);
  last_line_open_ = false;
  watch_.Seen();  // velmod's own line: nothing to read again
  say("kept in " + path_ + " as \"" + line + "\"");
  return "Privacy: " + call + " is answered with its town only";
}

}  // namespace velmod_runtime
