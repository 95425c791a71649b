// Which client each asker uses, learned from what velmod hears of it (the
// destination of its packets, its Mic-E device code, also inside an
// IGate's third-party packets), and the form each answer to it takes:
// the operator's file, then the client table, then the station's setting.
#pragma once

#include <optional>
#include <string>

#include "aprs/call_sign.h"
#include "aprs/packet.h"
#include "velmod/answers/asker_memory.h"
#include "velmod/answers/client_forms.h"
#include "velmod/answers/client_table.h"

namespace velmod {

class AskerClients {
 public:
  using TimePoint = AskerMemory::TimePoint;

  explicit AskerClients(std::size_t most = MaxRememberedStations) : memory_(most) {}

  void SetTable(ClientTable table) { table_ = std::move(table); }
  void SetForms(ClientForms forms) { forms_ = std::move(forms); }
  const ClientTable& table() const { return table_; }

  // A packet heard: the client of its sender (of the packet inside, for a
  // third-party one) when the packet says it.
  void Heard(const aprs::Packet& packet);
  // velmod's message `number` to `to` went out now.
  void MessageSent(const aprs::CallSign& to, const std::string& number, TimePoint now) {
    memory_.MessageSent(to.text(), number, now);
  }
  std::optional<TimePoint> LatestMessageTo(const aprs::CallSign& to) const { return memory_.LatestMessageTo(to.text()); }
  // The form of the answers to `asker`.
  ChosenForm FormFor(const aprs::CallSign& asker, const StationForm& station) const {
    return forms_.Choose(asker, memory_.ClientOf(asker.text()), table_, station);
  }
  std::size_t remembered() const { return memory_.size(); }

 private:
  ClientTable table_;
  ClientForms forms_;
  AskerMemory memory_;
};

}  // namespace velmod
