// The privacy list as velmod keeps it (rcommand/privacy.txt): read at the
// start and whenever it changes, its size said and shown; and a station's
// own request over the air ("privacy"), which can only reduce what is said
// of the sender's own call: it is kept as "CALL town" unless the list says
// less already, and a request naming another call changes nothing. Only
// the operator loosens an entry, by editing the file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "aprs/call_sign.h"
#include "env/env.h"
#include "station_folder/privacy_list.h"
#include "velmod/question_event.h"

namespace velmod_runtime {

class PrivacyRequests {
 public:
  PrivacyRequests(env::Env& env, std::string path, velmod::EventSink& events)
      : env_(env), path_(std::move(path)), events_(events) {}
  // The list read again; the number of calls it holds.
  std::size_t Load();
  // sender asked for privacy, naming `named` (empty: none); the text of the
  // one message that tells it what became of it.
  std::string Request(const aprs::CallSign& sender, const std::string& named);
  std::size_t size() const { return list_.size(); }
  // Whether the list names the call (hide or town), any SSID.
  bool Names(std::string_view call) const { return list_.For(call).has_value(); }
  // The lines the last reading skipped (sanitized), for the page.
  const std::vector<std::string>& skipped() const { return skipped_; }

 private:
  env::Env& env_;
  std::string path_;
  velmod::EventSink& events_;
  station_folder::PrivacyList list_;
  std::vector<std::string> skipped_;
};

}  // namespace velmod_runtime
