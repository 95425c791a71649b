// Where each station velmod hears was last (velmod::HeardPositions), fed
// from every packet heard on any link and kept in the station folder
// (rcommand/velmod-positions.txt) across restarts: written whole, in one
// step, when it changed and a quarter of an hour has passed, and when
// velmod stops, so that an SD card is not worn by a busy channel; a crash
// loses at most that quarter of an hour, which the air brings back.
//
// However large the table, no turn of the loop waits for its file: the
// loop makes the file's text a slice of stations at a time, and the
// Env's thread aside writes each slice, then puts the new file in place;
// reading back at the start goes the same way, a part of the file at a
// time. The end of each piece comes back through `queue`, the daemon's
// one queue of inputs, and the next slice is made when it is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "aprs/packet.h"
#include "base/said_once.h"
#include "env/env.h"
#include "velmod/positions/heard_positions.h"
#include "velmod/core/link_id.h"
#include "velmod/positions/positions_file.h"

namespace velmod_runtime {

inline constexpr auto PositionKeepInterval = std::chrono::minutes(15);

class PositionKeeper {
 public:
  using Step = std::function<void()>;
  // say: a line for the log; queue: a step to be taken in its turn with
  // the daemon's other inputs.
  PositionKeeper(env::Env& env, std::string path, std::size_t capacity, std::function<void(const std::string&)> say,
                 std::function<void(Step)> queue);

  // At the start: what the velmod before this one kept, read back while
  // the loop goes on (stations heard meanwhile stay the most recent).
  void Load();
  // A packet heard on `link`: its sender's position kept, when it reports
  // one; one that claims a position and gives none counted as broken.
  void Heard(const aprs::Packet& packet, const velmod::LinkId& link);
  // The file written when the table changed and PositionKeepInterval has
  // passed since the last write, unless one is under way or the file is
  // still being read back.
  void KeepIfDue();
  // As velmod stops: true once what was kept is read back and what changed
  // is written (or could not be, and was said); until then the loop turns.
  bool KeptForStop();

  const velmod::HeardPositions& table() const { return table_; }
  std::uint64_t frames() const { return frames_; }          // positions read
  std::uint64_t undecodable() const { return undecodable_; }  // claimed and not read
  bool reading() const { return reader_ != nullptr; }
  bool writing() const { return writing_ != nullptr; }

 private:
  struct Reading;
  struct Writing;
  // done, from the loop once work has ended, as a step of the queue (and
  // never once this keeper is gone).
  void Aside(env::Env::Callback work, Step done);
  void ReadNext();
  void ReadPart(base::Result<std::string> part);
  void EndReading(const std::string& trouble);
  void BeginWrite();
  void WriteNext();
  void Written(const base::Status& status, bool last);

  env::Env& env_;
  std::string path_;
  velmod::HeardPositions table_;
  std::function<void(const std::string&)> say_;
  std::function<void(Step)> queue_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // what the pieces aside ask after
  std::uint64_t frames_ = 0, undecodable_ = 0;
  bool changed_ = false;
  bool stop_write_begun_ = false;
  base::SaidOnce unkept_;
  env::SteadyTime kept_at_{};
  std::shared_ptr<Reading> reader_;  // while the file is read back
  std::unique_ptr<velmod::PositionsFileReader> lines_;
  std::shared_ptr<Writing> writing_;  // while the file is written
};

}  // namespace velmod_runtime
