// The way a question came, and so the way its acknowledgement and answer go
// back: one of velmod's links, and on a radio the port it was heard on.
// velmod's links are a set of any of these kinds at once: the AGW packet
// engine (Dire Wolf), up to four KISS TNCs, each a radio of its own, and
// APRS-IS, the internet network of APRS servers. Every port of a radio is
// a link of its own: a question heard on the engine's port 1 is
// acknowledged and answered on port 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmod {

// What a link's network is; it decides how an answer is paced there
// (APRS-IS drops a copy that follows within 30 s).
enum class Network { Radio, AprsIs };

// What carries a link, each kind a protocol of its own. None: no link (an
// id nobody gave names none, and nothing is sent on it).
enum class LinkKind { None, Engine, Tnc, AprsIs };

// How many KISS TNCs velmod drives at once (VELMOD_KISS, VELMOD_KISS2 ...).
inline constexpr int MaxTncs = 4;

struct LinkId {
  LinkKind kind = LinkKind::None;
  int unit = 0;  // which TNC, 1 to MaxTncs; 0 for the engine and APRS-IS
  int port = 0;  // the radio port (the engine's port, Dire Wolf's channel, the KISS port); 0 on APRS-IS

  Network network() const { return kind == LinkKind::AprsIs ? Network::AprsIs : Network::Radio; }
  // The connection this link is carried on: the same engine or TNC, any port.
  bool SameConnection(const LinkId& other) const { return kind == other.kind && unit == other.unit; }
  LinkId OnPort(int p) const { return {kind, unit, p}; }
  friend auto operator<=>(const LinkId&, const LinkId&) = default;
};

constexpr LinkId EngineLink(int port = 0) { return {LinkKind::Engine, 0, port}; }
constexpr LinkId TncLink(int tnc, int port = 0) { return {LinkKind::Tnc, tnc, port}; }
inline constexpr LinkId AprsIsLink{LinkKind::AprsIs, 0, 0};

// "radio" (the engine), "TNC" (the first), "TNC 2", "APRS-IS"; a port
// other than 0 named: "radio port 1", "TNC port 2". The log's and the
// page's name.
std::string LinkName(const LinkId& link);
// The form velmod's files keep it in: "radio", "radio:1", "tnc1",
// "tnc2:1", "APRS-IS"; "none" for no link.
std::string LinkText(const LinkId& link);
// The link of such a text; nullopt when it is none. "radio2" to "radio4"
// (with a port or not), which files kept for TNCs 2 to 4 before the
// engine and TNCs could run together, are those TNCs.
std::optional<LinkId> ParseLinkText(std::string_view text);

}  // namespace velmod
