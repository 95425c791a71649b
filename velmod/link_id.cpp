/*
 * Spells a link for people and for files, leaving out radio 1 and port 0 in both; ParseLinkText
 * reads back only the file form, so it and LinkText must change together.
 */
#include "velmod/link_id.h"

#include "base/whole_number.h"

namespace velmod {

std::string LinkName(const LinkId& link) {
  if (link.network == Network::AprsIs) return "APRS-IS";
  return std::string("radio") + (link.radio != 1 ? " " + std::to_string(link.radio) : "") +
         (link.port != 0 ? " port " + std::to_string(link.port) : "");
}

std::string LinkText(const LinkId& link) {
  if (link.network == Network::AprsIs) return "APRS-IS";
  return std::string("radio") + (link.radio != 1 ? std::to_string(link.radio) : "") +
         (link.port != 0 ? ":" + std::to_string(link.port) : "");
}

std::optional<LinkId> ParseLinkText(std::string_view text) {
  if (text == "APRS-IS") return AprsIsLink;
  if (!text.starts_with("radio")) return std::nullopt;
  text.remove_prefix(5);
  LinkId link = RadioLink;
  const auto colon = text.find(':');
  // With no colon, substr(0, npos) takes all that is left. "radio2:1" leaves "2:1": radio 2, port
  // 1.
  if (const auto number = text.substr(0, colon); !number.empty()) {
    // The range starts at 2 because LinkText writes radio 1 as plain "radio"; "radio1" is refused.
    const auto radio = base::ParseWholeNumber("the radio", number, 2, MaxRadios);
    if (!radio) return std::nullopt;
    link.radio = static_cast<int>(*radio);
  }
  if (colon != std::string_view::npos) {
    const auto port = base::ParseWholeNumber("the radio port", text.substr(colon + 1), 0, 255);
    if (!port) return std::nullopt;
    link.port = static_cast<int>(*port);
  }
  return link;
}

}  // namespace velmod
