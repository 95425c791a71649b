/*
 * Turns a running total of dropped frames into a problem that appears only when drops go on. Seen
 * must be called regularly, also when nothing was dropped, because the passing of time is what
 * ends a spell.
 */
#include "velmod/page/dropped_frames.h"

#include <string>

#include "velmod/air/channel_pacer.h"

namespace velmod {

std::vector<Problem> DroppedFramesWatch::Seen(std::uint64_t dropped_total, WallTime now) {
  if (dropped_total < total_) *this = {};  // counted anew (velmod started again)
  if (dropped_total > total_) {
    // A new spell begins; the count before it is kept so the message gives only this spell's
    // drops.
    if (last_ == WallTime{} || now - last_ >= Quiet) {
      first_ = now;
      before_ = total_;
    }
    last_ = now;
    total_ = dropped_total;
  }
  // Drops at 12:00 and 12:04 give nothing yet; one more at 12:05 makes the problem, and it goes at
  // 12:15 if no other follows.
  if (last_ == WallTime{} || now - last_ >= Quiet || last_ - first_ < Lasting) return {};
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - first_).count();
  Problem problem{"radio_frames_dropped", "radio queue",
                  "Frames are dropped from a full radio queue (more than " + std::to_string(ChannelPacer::MaxWaiting) +
                      " wait on a port): " + std::to_string(total_ - before_) + " in the last " +
                      std::to_string(minutes) + " min; the answers and replies they held are lost or late",
                  "More is due on the radio than its budget lets go: look at the last events and the pictures for "
                  "why (many askers, a flood from one: block it in rcommand/blocked.txt or lower "
                  "VELMOD_SENDER_LIMIT; askers who never acknowledge: VELMOD_ANSWER_RESENDS); raise "
                  "VELMOD_RADIO_FRAMES_PER_MINUTE only where the channel carries more (9600 baud)."};
  problem.since = first_;
  return {problem};
}

}  // namespace velmod
