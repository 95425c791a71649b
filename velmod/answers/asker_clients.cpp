#include "velmod/answers/asker_clients.h"

namespace velmod {
namespace {

// As deep as the listener reads third-party packets.
constexpr int kMaxThirdPartyDepth = 3;

}  // namespace

void AskerClients::Heard(const aprs::Packet& packet) {
  const aprs::Packet* heard = &packet;
  std::optional<aprs::Packet> inner;
  for (int depth = 0; depth < kMaxThirdPartyDepth && !heard->info.empty() && heard->info.front() == '}'; ++depth) {
    inner = aprs::PacketOfThirdParty(heard->info);
    if (!inner) return;
    heard = &*inner;
  }
  if (table_.size() == 0) return;
  const auto family = table_.Identify(heard->destination, heard->info);
  if (!family) return;
  // The key an answer's asker has: the call as the listener parses it.
  if (const auto call = aprs::CallSign::Parse(heard->source)) memory_.HeardClient(call->text(), *family);
}

}  // namespace velmod
