#include "velmod_runtime/position_keeper.h"

#include "aprs/position.h"
#include "velmod_runtime/kept_file.h"

namespace velmod_runtime {
namespace {

// A million stations of about 60 bytes.
constexpr std::size_t kFileBound = 64u << 20;

}  // namespace

void PositionKeeper::Load() {
  kept_at_ = env_.Now();
  const auto text = env_.files().Read(path_, kFileBound);
  if (!text) return say_(path_ + ": the positions heard before cannot be read: " + text.error().message());
  if (!*text) return;  // none kept yet
  const std::size_t skipped = table_.Load(**text);
  say_(path_ + ": " + std::to_string(table_.size()) + " stations' last positions" +
       (skipped > 0 ? ", " + std::to_string(skipped) + " lines that are none skipped" : ""));
}

void PositionKeeper::Heard(const aprs::Packet& packet, const velmod::LinkId& link) {
  const auto position = aprs::PositionOf(packet);
  if (!position) {
    if (aprs::ClaimsPosition(packet)) ++undecodable_;
    return;
  }
  // A third party's position is its inner sender's.
  const auto inner = packet.info.starts_with('}') ? aprs::PacketOfThirdParty(packet.info) : std::nullopt;
  const auto station = aprs::CallSign::Parse(inner ? inner->source : packet.source);
  if (!station) return;
  ++frames_;
  table_.Heard({*station, *position, env_.WallNow(), link.OnPort(link.port)});
  changed_ = true;
}

void PositionKeeper::KeepIfDue(bool now) {
  if (!changed_ || (!now && env_.Now() - kept_at_ < PositionKeepInterval)) return;
  kept_at_ = env_.Now();
  if (KeepFile(env_, path_, table_.Text(), "the positions heard", unkept_, say_)) changed_ = false;
}

}  // namespace velmod_runtime
