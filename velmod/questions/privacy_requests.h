// The privacy list as velmod keeps it (rcommand/privacy.txt): read at the
// start and whenever it changes, its size said and shown, its lines that
// are no entry named with their numbers until mended; and a station's own
// request over the air ("privacy"), which can only reduce what is said of
// the sender's own call: it is kept as "CALL town" unless the list says
// less already, and a request naming another call changes nothing. Only
// the operator loosens an entry, by editing the file.
//
// A request costs no reading of the list: the list is kept as read, and
// read again only when the file changed (a look at its size and times). A
// sender's call is anyone's to send, so a request adds at most
// MaxAddedPerHour calls an hour, and none once the list holds
// MaxCallsForRequests. A list that cannot be read, or is larger than any,
// is a problem: velmod takes no question while it lasts, as velmo would
// not answer from it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "aprs/call_sign.h"
#include "base/said_once.h"
#include "env/env.h"
#include "station_folder/privacy_list.h"
#include "velmod/core/question_event.h"
#include "velmod/questions/window_budget.h"
#include "velmod/core/file_watch.h"

namespace velmod_runtime {

class PrivacyRequests {
 public:
  static constexpr std::size_t MaxAddedPerHour = 20;
  static constexpr std::size_t MaxCallsForRequests = 10000;

  PrivacyRequests(env::Env& env, std::string path, velmod::EventSink& events)
      : env_(env), path_(std::move(path)), events_(events), watch_(env.files(), path_) {}
  // The list read when it changed since it was read last (and at the first
  // call); whether it was read.
  bool LoadIfChanged();
  // sender asked for privacy, naming `named` (empty: none); the text of the
  // one message that tells it what became of it.
  std::string Request(const aprs::CallSign& sender, const std::string& named);
  std::size_t size() const { return list_.size(); }
  // Whether the list names the call (hide or town), any SSID.
  bool Names(std::string_view call) const { return list_.For(call).has_value(); }
  // Why no question may be taken: the list cannot be read or is too large;
  // empty while it is read.
  const std::string& problem() const { return problem_; }
  // Its lines that are no entry, each "PATH line N: ...".
  const std::vector<std::string>& line_problems() const { return line_problems_; }

 private:
  void Load();
  void Say(const std::string& line) { events_.Record(velmod::Note(line)); }
  // The line added, after a line end where the file's last line has none.
  base::Status Append(const std::string& line);

  env::Env& env_;
  std::string path_;
  velmod::EventSink& events_;
  FileWatch watch_;
  bool loaded_ = false;
  station_folder::PrivacyList list_;
  std::string problem_;
  base::SaidOnce unreadable_;
  std::vector<std::string> line_problems_;
  // The file as read last: its line end ("\n", or "\r\n" where the operator's
  // editor wrote that), and whether its last line lacks one.
  std::string line_end_ = "\n";
  bool last_line_open_ = false;
  velmod::WindowBudget added_{MaxAddedPerHour, std::chrono::hours(1)};
  base::SaidOnce bounded_;
};

}  // namespace velmod_runtime
