/*
 * Reads the privacy list into memory and adds a sender's own call to the file on request. Request
 * goes through Load twice: before deciding, to see what the file says now, and after writing, so
 * that the list in memory follows the file. What happens is recorded as notes for the operator,
 * while the returned text is for the sender.
 */
#include "velmod_runtime/privacy_requests.h"

#include <vector>

#include "base/sanitized.h"

namespace velmod_runtime {

std::size_t PrivacyRequests::Load() {
  const auto text = env_.files().Read(path_, 4 * 1024 * 1024);
  if (!text) {
    // velmo refuses to answer from a list it cannot read; the list read
    // before stands here.
    events_.Record(velmod::Note(text.error().Within("the privacy list cannot be read").message()));
    return list_.size();
  }
  std::vector<std::string> skipped;
  // A missing file is read as empty text and so empties the list; only a failed read leaves the
  // earlier list standing.
  list_ = station_folder::PrivacyList::Parse(text->value_or(""), &skipped);
  skipped_.clear();
  for (const auto& line : skipped) {
    skipped_.push_back(base::Sanitized(line));
    events_.Record(velmod::Note(path_ + ": \"" + base::Sanitized(line) +
                                "\" is neither \"CALL hide\" nor \"CALL town\": skipped"));
  }
  if (*text) {
    events_.Record(velmod::Note(path_ + " holds " + std::to_string(list_.size()) +
                                (list_.size() == 1 ? " call" : " calls") + " answered in part or not at all"));
  }
  return list_.size();
}

std::string PrivacyRequests::Request(const aprs::CallSign& sender, const std::string& named) {
  const std::string call = station_folder::PrivacyList::BaseCall(sender.text());
  const auto say = [&](const std::string& what) {
    events_.Record(velmod::Note("privacy asked by " + sender.text() + (named.empty() ? "" : " for \"" + named + "\"") +
                                ": " + what));
  };
  // Both sides are reduced to their base call before they are compared. A request that names no
  // call skips this test and is for the sender's own.
  if (!named.empty() && station_folder::PrivacyList::BaseCall(named) != call) {
    say("another station's call: nothing changed");
    return "Privacy: only for your own call; send privacy from it";
  }
  Load();  // the operator's edits count first
  if (const auto choice = list_.For(call)) {
    say("the list says so already");
    return choice == station_folder::PrivacyChoice::Hide ? "Privacy: " + call + " is not answered at all"
                                                          : "Privacy: " + call + " is answered with its town only";
  }
  const std::string line = station_folder::PrivacyList::Line(call, station_folder::PrivacyChoice::Town);
  base::Status kept = base::Ok();
  // A file that does not exist yet is created with a heading above its first entry; an existing
  // one is appended to, not replaced.
  if (!env_.files().Identify(path_).exists) {
    kept = env_.files().Replace(path_, "# velmod: calls answered in part (town) or not at all (hide)\n" + line);
  } else {
    auto file = env_.files().OpenAppend(path_);
    kept = file ? (*file)->Append(line) : base::Status(file.error());
  }
  if (!kept) {
    say("not kept: " + kept.error().message());
    return "Privacy: not kept this time; the operator is told";
  }
  Load();
  // The line ends with a newline, which the note leaves out.
  say("kept in " + path_ + " as \"" + line.substr(0, line.size() - 1) + "\"");
  return "Privacy: " + call + " is answered with its town only";
}

}  // namespace velmod_runtime
