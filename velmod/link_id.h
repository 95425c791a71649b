// The way a question came, and so the way its acknowledgement and answer go
// back: one of velmod's links, and on a radio the port it was heard on.
// velmod's links are a set: a radio (the AGW engine, or up to four KISS
// TNCs, each a radio of its own) and APRS-IS, the internet network of APRS
// servers. Every port of a radio is a link of its own: a question heard on
// the engine's port 1 is acknowledged and answered on port 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmod {

// What a link's network is; it decides how an answer is paced there
// (APRS-IS drops a copy that follows within 30 s).
enum class Network { Radio, AprsIs };

// How many KISS TNCs velmod drives at once (VELMOD_KISS, VELMOD_KISS2 ...).
inline constexpr int MaxRadios = 4;

struct LinkId {
  Network network = Network::Radio;
  int radio = 1;  // which radio: 1 the engine or the first TNC, 2 to MaxRadios more TNCs; 1 on APRS-IS
  int port = 0;   // the radio port (the engine's port, Dire Wolf's channel, the KISS port); 0 on APRS-IS

  // The connection this link is carried on: the same radio, any port.
  bool SameConnection(const LinkId& other) const { return network == other.network && radio == other.radio; }
  LinkId OnPort(int p) const { return {network, radio, p}; }
  friend auto operator<=>(const LinkId&, const LinkId&) = default;
};

inline constexpr LinkId RadioLink{Network::Radio, 1, 0};
inline constexpr LinkId AprsIsLink{Network::AprsIs, 1, 0};

// "radio", "radio 2", "APRS-IS"; a port other than 0 named: "radio port 1".
// The log's and the page's name.
std::string LinkName(const LinkId& link);
// The form velmod's files keep it in: "radio", "radio:1", "radio2",
// "radio2:1", "APRS-IS".
std::string LinkText(const LinkId& link);
// The link of such a text; nullopt when it is none.
std::optional<LinkId> ParseLinkText(std::string_view text);

}  // namespace velmod
