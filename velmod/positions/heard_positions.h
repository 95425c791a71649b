// The last position of every station velmod hears on any link, for the
// question "where is it now?" (CALL p): bounded by a count, the station
// heard least recently dropped first, each with when and on which link.
//
// Made for a million stations on a small computer: a station is 40 bytes
// in one array reserved to the bound (its call packed in 8 bytes, its
// place as two 32-bit numbers, when it was heard, its link, its neighbours
// in the order of hearing and in its hash bucket), beside 4 to 8 bytes of
// hash buckets; hearing a station allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aprs/call_sign.h"
#include "aprs/position.h"
#include "velmod/core/link_id.h"
#include "velmod/core/taken_question.h"

namespace velmod {

inline constexpr std::size_t DefaultHeardPositions = 100000;

struct HeardPosition {
  aprs::CallSign station;  // with the SSID it sent
  aprs::Position position;
  WallTime heard{};
  LinkId link;
};

class HeardPositions {
 public:
  explicit HeardPositions(std::size_t capacity = DefaultHeardPositions);

  // A station heard now: the most recent of all.
  void Heard(const HeardPosition& heard);
  // The station's last position: asked with an SSID, that SSID's; asked
  // without, the most recent of the call and all its SSIDs.
  std::optional<HeardPosition> Last(const aprs::CallSign& call) const;
  // The most recently heard, newest first, at most n of those `shown`
  // takes (none left out when it is empty), looking at no more than
  // `looked_at` stations: a list shown as often as a page is made costs
  // what it shows, not what the table holds.
  std::vector<HeardPosition> Newest(std::size_t n, const std::function<bool(const HeardPosition&)>& shown = {},
                                    std::size_t looked_at = std::numeric_limits<std::size_t>::max()) const;
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  // What the table holds in memory at its bound, whatever it holds now.
  std::size_t BytesAtBound() const;

  // A station read back from what an earlier velmod kept, lines read
  // oldest first: placed behind every station heard since this one
  // started, so that what the air brings now stays the most recent; a
  // station heard since is left as it is. EndRestore once all are read.
  void Restore(const HeardPosition& kept);
  void EndRestore() { restore_at_ = kNone; }

  // The stations in the order of hearing, the least recent first, a slice
  // at a time, while the table goes on changing between slices: a station
  // heard again meanwhile comes again later (its later line holds), one
  // dropped meanwhile was given already. Walk gives at most `most` to
  // `each` and says whether the walk is through.
  void BeginWalk();
  bool Walk(std::size_t most, const std::function<void(const HeardPosition&)>& each);

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  struct Slot {
    std::uint64_t call = 0;           // packed: 6 bits a character
    std::int64_t heard = 0;           // the system clock's ticks since 1970
    std::int32_t latitude = 0;        // in units of 1/6,000,000 degree, so that
    std::int32_t longitude = 0;       // hundredths of a minute stay exact
    std::uint32_t newer = kNone, older = kNone;  // in the order of hearing
    std::uint32_t next_in_bucket = kNone;
    std::uint8_t link_kind_unit = 0;  // the kind times 8, plus the unit
    std::uint8_t link_port = 0;
    std::uint8_t ambiguity = 0;
    bool restored = false;            // read back, not heard since
  };
  static_assert(sizeof(Slot) == 40);

  std::uint32_t Find(std::uint64_t call) const;
  std::size_t BucketOf(std::uint64_t call) const;
  // A bucket's first station; kNone when it has none.
  std::uint32_t Head(std::size_t bucket) const { return buckets_.get()[bucket] - 1; }
  void SetHead(std::size_t bucket, std::uint32_t at) { buckets_.get()[bucket] = at + 1; }
  void Unlink(std::uint32_t at);
  void LinkNewest(std::uint32_t at);
  void LinkNewerThan(std::uint32_t at, std::uint32_t older);  // older == kNone: as the least recent
  void Unindex(std::uint32_t at);
  // A slot for a new station, in its bucket: a free one, or the least
  // recently heard's.
  std::uint32_t TakeSlot(std::uint64_t call);
  static void Fill(Slot& slot, const HeardPosition& heard);
  HeardPosition ViewOf(const Slot& slot) const;

  std::size_t capacity_;
  std::size_t size_ = 0;
  std::vector<Slot> slots_;  // reserved to capacity_
  // Each bucket's first station plus one (0: none), in memory that takes
  // no room until a station is put there (calloc), so that an idle velmod
  // is as small as before it heard anyone.
  struct Free {
    void operator()(std::uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint32_t, Free> buckets_;
  std::size_t bucket_count_ = 0;
  int bucket_bits_ = 0;
  std::uint32_t newest_ = kNone, oldest_ = kNone;
  std::uint32_t restore_at_ = kNone;  // the most recent station read back so far
  std::uint32_t walk_ = kNone;        // the next station a walk gives
};

}  // namespace velmod
