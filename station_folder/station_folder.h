// The files of a station folder, the folder that holds "rcommand".
#pragma once

#include <string>

namespace station_folder {

struct StationFolder {
  std::string root = ".";

  std::string settings() const { return root + "/rcommand/rcsetup.txt"; }
  std::string request() const { return root + "/rcommand/Rcommand.txt"; }
  std::string stations() const { return root + "/rcommand/qth.dat"; }
  std::string log() const { return root + "/rcommand/qthserv.txt"; }
  // How many lines were removed from the log as too old: the owner's count
  // still counts them.
  std::string log_removed() const { return root + "/rcommand/qthserv-removed.txt"; }
  // Held by the one velmod that serves the folder.
  std::string velmod_lock() const { return root + "/rcommand/velmod.lock"; }
  // velmod's questions per hour, for its status page.
  std::string velmod_history() const { return root + "/rcommand/velmod-history.txt"; }
  // The questions velmod acknowledged and has not answered yet.
  std::string velmod_questions() const { return root + "/rcommand/velmod-questions.txt"; }
  // The next message number of the answers to each asker.
  std::string velmod_numbers() const { return root + "/rcommand/velmod-numbers.txt"; }
  // The answer parts sent and not acknowledged yet.
  std::string velmod_answers() const { return root + "/rcommand/velmod-answers.txt"; }
  // Where each station velmod heard was last.
  std::string velmod_positions() const { return root + "/rcommand/velmod-positions.txt"; }
  // What the station says of the calls listed: hidden, or the town only.
  std::string privacy() const { return root + "/rcommand/privacy.txt"; }
  // The operator's patterns of senders velmod neither acknowledges nor answers.
  std::string blocked() const { return root + "/rcommand/blocked.txt"; }
  // The operator's forms of the answers to some askers or clients.
  std::string client_forms() const { return root + "/rcommand/client-forms.txt"; }
};

}  // namespace station_folder
