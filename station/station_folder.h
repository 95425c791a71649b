// The files of a station folder, the folder that holds "rcommand".
#pragma once

#include <string>

namespace station {

struct StationFolder {
  std::string root = ".";

  std::string settings() const { return root + "/rcommand/rcsetup.txt"; }
  std::string request() const { return root + "/rcommand/Rcommand.txt"; }
  std::string stations() const { return root + "/rcommand/qth.dat"; }
  std::string log() const { return root + "/rcommand/qthserv.txt"; }
  // Held by the one velmod that serves the folder.
  std::string velmod_lock() const { return root + "/rcommand/velmod.lock"; }
};

}  // namespace station
