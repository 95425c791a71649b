// Where each station velmod hears was last (velmod::HeardPositions), fed
// from every packet heard on any link and kept in the station folder
// (rcommand/velmod-positions.txt) across restarts: written whole, in one
// step, when it changed and a quarter of an hour has passed, and when
// velmod stops, so that an SD card is not worn by a busy channel; a crash
// loses at most that quarter of an hour, which the air brings back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "aprs/packet.h"
#include "base/said_once.h"
#include "env/env.h"
#include "velmod/heard_positions.h"
#include "velmod/link_id.h"

namespace velmod_runtime {

inline constexpr auto PositionKeepInterval = std::chrono::minutes(15);

class PositionKeeper {
 public:
  // say: a line for the log.
  PositionKeeper(env::Env& env, std::string path, std::size_t capacity, std::function<void(const std::string&)> say)
      : env_(env), path_(std::move(path)), table_(capacity), say_(std::move(say)) {}

  // At the start: what the velmod before this one kept.
  void Load();
  // A packet heard on `link`: its sender's position kept, when it reports
  // one; one that claims a position and gives none counted as broken.
  void Heard(const aprs::Packet& packet, const velmod::LinkId& link);
  // Written when it changed and PositionKeepInterval has passed since the
  // last write (now: whatever the time, as velmod stops).
  void KeepIfDue(bool now = false);

  const velmod::HeardPositions& table() const { return table_; }
  std::uint64_t frames() const { return frames_; }          // positions read
  std::uint64_t undecodable() const { return undecodable_; }  // claimed and not read

 private:
  env::Env& env_;
  std::string path_;
  velmod::HeardPositions table_;
  std::function<void(const std::string&)> say_;
  std::uint64_t frames_ = 0, undecodable_ = 0;
  bool changed_ = false;
  base::SaidOnce unkept_;
  env::SteadyTime kept_at_{};
};

}  // namespace velmod_runtime
