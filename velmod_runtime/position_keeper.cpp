/*
 * Holds the last position heard of each station, in a table that lives in memory and in one file.
 * Load fills the table at the start, Heard updates it from packets and marks it changed, and
 * KeepIfDue writes it out whole and clears the mark only when the write succeeds.
 */
#include "velmod_runtime/position_keeper.h"

#include "aprs/position.h"
#include "velmod_runtime/kept_file.h"

namespace velmod_runtime {
namespace {

// A million stations of about 60 bytes.
constexpr std::size_t kFileBound = 64u << 20;

}  // namespace

void PositionKeeper::Load() {
  // The interval counts from here, so the first ordinary write comes no sooner than
  // PositionKeepInterval after loading.
  kept_at_ = env_.Now();
  const auto text = env_.files().Read(path_, kFileBound);
  if (!text) return say_(path_ + ": the positions heard before cannot be read: " + text.error().message());
  if (!*text) return;  // none kept yet
  const std::size_t skipped = table_.Load(**text);
  say_(path_ + ": " + std::to_string(table_.size()) + " stations' last positions" +
       (skipped > 0 ? ", " + std::to_string(skipped) + " lines that are none skipped" : ""));
}

void PositionKeeper::Heard(const aprs::Packet& packet, const velmod::LinkId& link) {
  // A third party's position is its inner sender's: unwrapped once, here.
  const auto inner = packet.info.starts_with('}') ? aprs::PacketOfThirdParty(packet.info) : std::nullopt;
  const aprs::Packet& report = inner ? *inner : packet;
  const auto position = aprs::PositionOf(report);
  if (!position) {
    if (aprs::ClaimsPosition(report)) ++undecodable_;
    return;
  }
  const auto station = aprs::CallSign::Parse(report.source);
  if (!station) return;
  ++frames_;
  table_.Heard({*station, *position, env_.WallNow(), link});
  changed_ = true;
}

void PositionKeeper::KeepIfDue(bool now) {
  if (!changed_ || (!now && env_.Now() - kept_at_ < PositionKeepInterval)) return;
  // Set before the write is tried: a failing write is repeated once per interval, not at every
  // call, because changed_ stays set.
  kept_at_ = env_.Now();
  if (KeepFile(env_, path_, table_.Text(), "the positions heard", unkept_, say_)) changed_ = false;
}

}  // namespace velmod_runtime
