/*
 * Names a link in two ways and reads one of them back. LinkName words it for a person, while
 * LinkText gives the compact form that ParseLinkText reads, except "none", which is refused. A
 * port of 0 is left out of both, so "radio" and "radio:0" read as the same link.
 */
#include "velmod/core/link_id.h"

#include "base/whole_number.h"

namespace velmod {

std::string LinkName(const LinkId& link) {
  const std::string port = link.port != 0 ? " port " + std::to_string(link.port) : "";
  switch (link.kind) {
    case LinkKind::Engine: return "radio" + port;
    // Unit 1 goes unnumbered here ("TNC port 3"), while LinkText always writes it ("tnc1:3").
    case LinkKind::Tnc: return "TNC" + (link.unit != 1 ? " " + std::to_string(link.unit) : "") + port;
    case LinkKind::AprsIs: return "APRS-IS";
    case LinkKind::None: break;
  }
  return "no link";
}

std::string LinkText(const LinkId& link) {
  const std::string port = link.port != 0 ? ":" + std::to_string(link.port) : "";
  switch (link.kind) {
    case LinkKind::Engine: return "radio" + port;
    case LinkKind::Tnc: return "tnc" + std::to_string(link.unit) + port;
    case LinkKind::AprsIs: return "APRS-IS";
    case LinkKind::None: break;
  }
  return "none";
}

namespace {

// "N:P", "N", ":P" or "" after the kind's word; unit_from: the least N
// (0: none may stand).
std::optional<LinkId> UnitAndPort(LinkId link, std::string_view text, int unit_from) {
  const auto colon = text.find(':');
  if (const auto number = text.substr(0, colon); !number.empty()) {
    // An engine link has no unit, so a number before the colon is refused.
    if (unit_from == 0) return std::nullopt;
    const auto unit = base::ParseWholeNumber("the TNC", number, unit_from, MaxTncs);
    if (!unit) return std::nullopt;
    link.unit = static_cast<int>(*unit);
  } else if (unit_from != 0) {
    return std::nullopt;
  }
  if (colon != std::string_view::npos) {
    const auto port = base::ParseWholeNumber("the radio port", text.substr(colon + 1), 0, 255);
    if (!port) return std::nullopt;
    link.port = static_cast<int>(*port);
  }
  return link;
}

}  // namespace

std::optional<LinkId> ParseLinkText(std::string_view text) {
  if (text == "APRS-IS") return AprsIsLink;
  // The unit 0 is a placeholder that never gets out: a least unit of 1 makes a bare "tnc" fail.
  if (text.starts_with("tnc")) return UnitAndPort(TncLink(0), text.substr(3), 1);
  if (!text.starts_with("radio")) return std::nullopt;
  text.remove_prefix(5);
  // "radio2" is read as TNC 2, the same link as "tnc2"; "radio1" is refused, as units start at 2
  // in this form.
  if (!text.empty() && text.front() != ':') return UnitAndPort(TncLink(0), text, 2);
  return UnitAndPort(EngineLink(), text, 0);
}

}  // namespace velmod
