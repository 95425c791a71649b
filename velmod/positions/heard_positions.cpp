#include "velmod/positions/heard_positions.h"

#include <bit>
#include <new>
#include <cmath>

namespace velmod {
namespace {

// A call of at most 9 characters, 6 bits each, the first in the lowest
// bits; 0 is no character, so a shorter call ends in zeros.
constexpr int kCharBits = 6;

std::uint64_t CharCode(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint64_t>(c - '0' + 1);
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint64_t>(c - 'A' + 11);
  return 37;  // "-", the only other character a CallSign holds
}

char CharOf(std::uint64_t code) {
  if (code <= 10) return static_cast<char>('0' + code - 1);
  if (code <= 36) return static_cast<char>('A' + code - 11);
  return '-';
}

std::uint64_t Append(std::uint64_t packed, std::size_t& length, char c) {
  packed |= CharCode(c) << (kCharBits * length++);
  return packed;
}

std::uint64_t Pack(std::string_view call, std::size_t& length) {
  std::uint64_t packed = 0;
  length = 0;
  for (const char c : call) packed = Append(packed, length, c);
  return packed;
}

std::string Unpack(std::uint64_t packed) {
  std::string call;
  for (; packed != 0; packed >>= kCharBits) call += CharOf(packed & ((1u << kCharBits) - 1));
  return call;
}

// Degrees as whole units of 1/6,000,000: a position sent in hundredths of
// a minute (every uncompressed and Mic-E one, and the middle of any box
// that digits left out leave) is held exactly; a compressed one to 2 cm.
constexpr double kUnitsPerDegree = 6000000.0;
std::int32_t Units(double degrees) { return static_cast<std::int32_t>(std::llround(degrees * kUnitsPerDegree)); }
double Degrees(std::int32_t units) { return units / kUnitsPerDegree; }

}  // namespace

HeardPositions::HeardPositions(std::size_t capacity)
    : capacity_(std::min<std::size_t>(capacity, kNone - 1)) {
  slots_.reserve(capacity_);
  if (capacity_ == 0) return;
  bucket_count_ = std::bit_ceil(capacity_);
  bucket_bits_ = std::countr_zero(bucket_count_);
  buckets_.reset(static_cast<std::uint32_t*>(std::calloc(bucket_count_, sizeof(std::uint32_t))));
  if (!buckets_) throw std::bad_alloc();
}

std::size_t HeardPositions::BytesAtBound() const {
  return capacity_ * sizeof(Slot) + bucket_count_ * sizeof(std::uint32_t);
}

std::size_t HeardPositions::BucketOf(std::uint64_t call) const {
  // Fibonacci hashing: the high bits of the product spread any calls.
  const std::uint64_t mixed = call * 0x9E3779B97F4A7C15ull;
  return bucket_bits_ == 0 ? 0 : static_cast<std::size_t>(mixed >> (64 - bucket_bits_));
}

std::uint32_t HeardPositions::Find(std::uint64_t call) const {
  if (capacity_ == 0) return kNone;
  for (std::uint32_t at = Head(BucketOf(call)); at != kNone; at = slots_[at].next_in_bucket) {
    if (slots_[at].call == call) return at;
  }
  return kNone;
}

void HeardPositions::Unindex(std::uint32_t at) {
  const std::size_t bucket = BucketOf(slots_[at].call);
  if (Head(bucket) == at) {
    SetHead(bucket, slots_[at].next_in_bucket);
  } else {
    std::uint32_t before = Head(bucket);
    while (slots_[before].next_in_bucket != at) before = slots_[before].next_in_bucket;
    slots_[before].next_in_bucket = slots_[at].next_in_bucket;
  }
  slots_[at].next_in_bucket = kNone;
}

void HeardPositions::Unlink(std::uint32_t at) {
  Slot& slot = slots_[at];
  // A walk or a restore standing on it moves on first.
  if (walk_ == at) walk_ = slot.newer;
  if (restore_at_ == at) restore_at_ = slot.older;
  (slot.newer == kNone ? newest_ : slots_[slot.newer].older) = slot.older;
  (slot.older == kNone ? oldest_ : slots_[slot.older].newer) = slot.newer;
  slot.newer = slot.older = kNone;
}

void HeardPositions::LinkNewerThan(std::uint32_t at, std::uint32_t older) {
  Slot& slot = slots_[at];
  slot.older = older;
  slot.newer = older == kNone ? oldest_ : slots_[older].newer;
  (older == kNone ? oldest_ : slots_[older].newer) = at;
  (slot.newer == kNone ? newest_ : slots_[slot.newer].older) = at;
}

void HeardPositions::LinkNewest(std::uint32_t at) { LinkNewerThan(at, newest_); }

std::uint32_t HeardPositions::TakeSlot(std::uint64_t call) {
  std::uint32_t at = oldest_;
  if (size_ < capacity_) {
    slots_.emplace_back();
    ++size_;
    at = static_cast<std::uint32_t>(slots_.size() - 1);
  } else {
    Unlink(at);
    Unindex(at);
  }
  slots_[at].call = call;
  const std::size_t bucket = BucketOf(call);
  slots_[at].next_in_bucket = Head(bucket);
  SetHead(bucket, at);
  return at;
}

void HeardPositions::Fill(Slot& slot, const HeardPosition& heard) {
  slot.heard = heard.heard.time_since_epoch().count();
  slot.latitude = Units(heard.position.latitude);
  slot.longitude = Units(heard.position.longitude);
  slot.ambiguity = static_cast<std::uint8_t>(std::clamp(heard.position.ambiguity, 0, 4));
  slot.link_kind_unit = static_cast<std::uint8_t>(static_cast<int>(heard.link.kind) * 8 + (heard.link.unit & 7));
  slot.link_port = static_cast<std::uint8_t>(heard.link.port);
}

HeardPosition HeardPositions::ViewOf(const Slot& slot) const {
  const LinkId link{static_cast<LinkKind>(slot.link_kind_unit / 8), slot.link_kind_unit % 8, slot.link_port};
  return {*aprs::CallSign::Parse(Unpack(slot.call)),
          {Degrees(slot.latitude), Degrees(slot.longitude), slot.ambiguity},
          WallTime(WallTime::duration(slot.heard)),
          link};
}

void HeardPositions::Heard(const HeardPosition& heard) {
  if (capacity_ == 0) return;
  std::size_t length = 0;
  const std::uint64_t call = Pack(heard.station.text(), length);
  std::uint32_t at = Find(call);
  if (at != kNone) {
    Unlink(at);
  } else {
    at = TakeSlot(call);
  }
  Fill(slots_[at], heard);
  slots_[at].restored = false;
  LinkNewest(at);
}

void HeardPositions::Restore(const HeardPosition& kept) {
  if (capacity_ == 0) return;
  std::size_t length = 0;
  const std::uint64_t call = Pack(kept.station.text(), length);
  std::uint32_t at = Find(call);
  if (at != kNone) {
    if (!slots_[at].restored) return;  // heard since: that is where it is now
    Unlink(at);  // an earlier line of the same station: this later one holds
  } else {
    // Full of stations heard since this one started: every one of them is
    // more recent than what was kept.
    if (size_ == capacity_ && !slots_[oldest_].restored) return;
    at = TakeSlot(call);
  }
  Fill(slots_[at], kept);
  slots_[at].restored = true;
  // Newer than every station read back before it, older than any heard.
  LinkNewerThan(at, restore_at_);
  restore_at_ = at;
}

std::optional<HeardPosition> HeardPositions::Last(const aprs::CallSign& call) const {
  const std::string& text = call.text();
  std::size_t length = 0;
  const std::uint64_t packed = Pack(text, length);
  if (text.find('-') != std::string::npos) {
    const auto at = Find(packed);
    if (at == kNone) return std::nullopt;
    return ViewOf(slots_[at]);
  }
  // The call alone and each of its 15 SSIDs (those a call of nine
  // characters has room for): the most recent of them.
  std::uint32_t latest = Find(packed);
  for (int ssid = 1; ssid <= 15; ++ssid) {
    std::size_t n = length;
    if (n + (ssid >= 10 ? 3 : 2) > aprs::CallSign::MaxLength) break;
    std::uint64_t with = Append(packed, n, '-');
    if (ssid >= 10) with = Append(with, n, '1');
    with = Append(with, n, static_cast<char>('0' + ssid % 10));
    const auto at = Find(with);
    if (at != kNone && (latest == kNone || slots_[at].heard > slots_[latest].heard)) latest = at;
  }
  if (latest == kNone) return std::nullopt;
  return ViewOf(slots_[latest]);
}

std::vector<HeardPosition> HeardPositions::Newest(std::size_t n, const std::function<bool(const HeardPosition&)>& shown,
                                                  std::size_t looked_at) const {
  std::vector<HeardPosition> newest;
  for (std::uint32_t at = newest_; at != kNone && newest.size() < n && looked_at > 0; at = slots_[at].older) {
    --looked_at;
    auto view = ViewOf(slots_[at]);
    if (!shown || shown(view)) newest.push_back(std::move(view));
  }
  return newest;
}

void HeardPositions::BeginWalk() { walk_ = oldest_; }

bool HeardPositions::Walk(std::size_t most, const std::function<void(const HeardPosition&)>& each) {
  for (; walk_ != kNone && most > 0; --most) {
    const std::uint32_t at = walk_;
    walk_ = slots_[at].newer;
    each(ViewOf(slots_[at]));
  }
  return walk_ == kNone;
}

}  // namespace velmod
