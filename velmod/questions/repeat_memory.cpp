/*
 * Builds one string key from sender, number, text, link and ack id, and looks it up in or adds it
 * to one of three time-limited memories. The lookups record nothing themselves: a question counts
 * as a repeat only after Taken had the same values, an ack only after AckCarried had them.
 */
#include "velmod/questions/repeat_memory.h"

namespace velmod {
namespace {

// The line break keeps the parts apart: "AB" with "C" and "A" with "BC" would otherwise give the
// same key.
std::string Key(std::string_view a, std::string_view b) { return std::string(a) + '\n' + std::string(b); }

}  // namespace

bool RepeatMemory::Numbered(const aprs::CallSign& sender, std::string_view number, std::string_view text,
                            TimePoint now) {
  return numbered_.Contains(Key(sender.text(), Key(number, text)), now);
}

bool RepeatMemory::Unnumbered(const aprs::CallSign& sender, std::string_view text, TimePoint now) {
  return unnumbered_.Contains(Key(sender.text(), text), now);
}

void RepeatMemory::Taken(const aprs::CallSign& sender, const std::optional<std::string>& number,
                         std::string_view text, TimePoint now) {
  if (number) {
    numbered_.Remember(Key(sender.text(), Key(*number, text)), now);
  } else {
    unnumbered_.Remember(Key(sender.text(), text), now);
  }
}

bool RepeatMemory::AckedLately(const LinkId& link, const aprs::CallSign& to, std::string_view ack_id, TimePoint now) {
  return acknowledged_.Contains(Key(LinkText(link), Key(to.text(), ack_id)), now);
}

void RepeatMemory::AckCarried(const LinkId& link, const aprs::CallSign& to, std::string_view ack_id, TimePoint now) {
  acknowledged_.Remember(Key(LinkText(link), Key(to.text(), ack_id)), now);
}

}  // namespace velmod
