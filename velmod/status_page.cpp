/*
 * Turns one StatusSnapshot into text: a whole HTML page, a JSON document, and an SVG bar chart
 * that the page embeds. The snapshot is only read and no state is kept here between calls. Small
 * helpers first put links and ports into plain words; HtmlText or JsonString then converts and
 * escapes that text once, at the place where it joins the output. The callbook and positions
 * sections come finished from functions of their own and are appended as they are, so their
 * escaping and punctuation have to be right already.
 */
#include "velmod/status_page.h"

#include <algorithm>
#include <cstdio>

#include "base/cp1252.h"
#include "velmod/callbook_section.h"
#include "velmod/positions_section.h"

namespace velmod {
namespace {

// "1 question", "2 questions": counts as a person writes them.
std::string Plural(std::uint64_t count, const std::string& noun) { return count == 1 ? noun : noun + "s"; }

std::string Number(std::uint64_t n) { return std::to_string(n); }

// Every link in a few words, for the page's head: none is "the" link.
std::string LinksText(const StatusSnapshot& s, const TimeText& time_text) {
  // Without this the head of the page would say "Links:" with nothing after it.
  if (s.links.empty()) return "not connected yet";
  std::string text;
  for (const auto& link : s.links) {
    // The separator depends on whether any text is there yet, so it stands between links only: "A
    // connected since 10:00; B retrying: timeout". The problem of a link that is up is left out
    // here; ViewText shows it in the table.
    text += (text.empty() ? "" : "; ") + link.name + " " +
            (link.up ? "connected since " + time_text(link.since) : "retrying: " + link.problem);
  }
  return text;
}

// The state cell of one link, as plain text that the caller still has to escape. A link that is up
// can have a problem too, which then follows the time: "connected since 10:00; " and the problem.
std::string ViewText(const LinkView& link, const TimeText& time_text) {
  if (!link.up) return "down: " + link.problem;
  std::string text = "connected since " + time_text(link.since);
  if (!link.problem.empty()) text += "; " + link.problem;
  return text;
}

// "port 0: 5 / 3; port 1: 2 / 2", or "" before anything went either way.
std::string PortsText(const LinkView& link) {
  std::string text;
  for (const auto& [port, counts] : link.ports) {
    // The two counts have no labels of their own: heard comes before sent, as the heading of the
    // table's last column says. Change both together.
    text += (text.empty() ? "port " : "; port ") + std::to_string(port) + ": " + Number(counts.heard) + " / " +
            Number(counts.sent);
  }
  return text;
}

}  // namespace

// Converts to UTF-8 first and then looks at single bytes. That works because every byte of a
// multi-byte UTF-8 character is 0x80 or above and so cannot match one of the five cases: 0xE9
// becomes 0xC3 0xA9, and both pass through the default. Call it once for each text; a second pass
// would turn "&lt;" into "&amp;lt;".
std::string HtmlText(std::string_view cp1252) {
  std::string out;
  for (char c : base::Cp1252ToUtf8(cp1252)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsonString(std::string_view cp1252) {
  std::string out = "\"";
  for (char c : base::Cp1252ToUtf8(cp1252)) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the test for being
    // below 0x20; the cast keeps it at 195.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&' || u == 0x7F) {
      // An escape is six characters and the closing zero, seven of these eight bytes; u is at most
      // 0xFF, so four hex digits are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The oldest hour is at the left and the current one at the right, as the captions say. SVG counts
// y downwards, so a bar of height h begins at 120 - h to stand on the base of the frame. The 14
// units added to the height make room for the captions below it. Only numbers go into the text, so
// nothing needs escaping.
std::string PerHourSvg(const StatusSnapshot& s) {
  // Each hour takes 4 units across, of which the bar fills 3 and leaves a gap of 1; 168 hours make
  // a chart 672 wide.
  constexpr int kBarWidth = 4, kHeight = 120;
  // Never below 1, so it can serve as the divisor for the bar heights. The result of max_element
  // is read at once, so per_hour must not be empty.
  const std::uint32_t highest = std::max<std::uint32_t>(1, *std::max_element(s.per_hour.begin(), s.per_hour.end()));
  const int width = static_cast<int>(s.per_hour.size()) * kBarWidth;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"per-hour\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(kHeight + 14) + "\" role=\"img\" aria-label=\"questions per hour, " +
                    "last 7 days\">";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(kHeight) +
         "\" fill=\"#f4f4f4\"/>";
  for (std::size_t i = 0; i < s.per_hour.size(); ++i) {
    // Day lines every 24 hours, counted back from the current hour.
    if ((s.per_hour.size() - 1 - i) % 24 == 0) {
      // With 168 hours the lines stand at i = 23, 47 and so on up to 167, the current hour, at x =
      // 668. The line comes before the hour's bar in the SVG, so the bar is painted over it.
      svg += "<line x1=\"" + std::to_string(i * kBarWidth) + "\" y1=\"0\" x2=\"" + std::to_string(i * kBarWidth) +
             "\" y2=\"" + std::to_string(kHeight) + "\" stroke=\"#ccc\"/>";
    }
    const std::uint32_t count = s.per_hour[i];
    // Skipped only after the day line is drawn: an hour without questions keeps its line. It also
    // keeps the clamp below from giving a count of 0 a bar.
    if (count == 0) continue;
    // In 64 bits: any count's bar stays within the frame.
    const int h = std::clamp(static_cast<int>(std::uint64_t{count} * kHeight / highest), 1, kHeight);
    svg += "<rect class=\"bar\" data-count=\"" + std::to_string(count) + "\" x=\"" + std::to_string(i * kBarWidth) +
           "\" y=\"" + std::to_string(kHeight - h) + "\" width=\"" + std::to_string(kBarWidth - 1) + "\" height=\"" +
           std::to_string(h) + "\" fill=\"#2a6\"><title>" + std::to_string(count) + "</title></rect>";
  }
  svg += "<text x=\"0\" y=\"" + std::to_string(kHeight + 12) + "\" font-size=\"10\">7 days ago</text>";
  svg += "<text x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(kHeight + 12) +
         "\" font-size=\"10\" text-anchor=\"end\">now (highest: " + std::to_string(highest) + " per hour)</text>";
  return svg + "</svg>";
}

// Builds the page from top to bottom in one string. Texts from the snapshot pass through HtmlText
// on their way in, while counts go in as bare digits. The not-taking notice, the list problems and
// the near calls appear only when there is something to tell.
std::string StatusHtml(const StatusSnapshot& s, const TimeText& time_text) {
  // The charset named here has to stay UTF-8, since that is what HtmlText puts out.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"refresh\" content=\"5\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>velmod " + HtmlText(s.station_call) + "</title>"
      "<style>body{font-family:sans-serif;margin:1em;color:#222}table{border-collapse:collapse}"
      "td,th{border-bottom:1px solid #ddd;padding:2px 8px;text-align:left;vertical-align:top}"
      ".up{color:#060}.down{color:#a00}.num{text-align:right}</style></head><body>\n";
  html += "<h1>velmod <span id=\"call\">" + HtmlText(s.station_call) + "</span></h1>\n";
  // The colour follows the radio links alone: with only APRS-IS connected the text says "connected
  // since" but has the class "down".
  html += "<p>Path <span id=\"path\">" + HtmlText(s.path) + "</span>. Links: <span id=\"link\" class=\"" +
          std::string(SomeRadioUp(s) ? "up" : "down") + "\">" + HtmlText(LinksText(s, time_text)) + "</span>.</p>\n";
  if (!s.not_taking.empty()) {
    html += "<p class=\"down\" id=\"not-taking\">No questions are taken: " + HtmlText(s.not_taking) + "</p>\n";
  }
  html += "<h2>Links</h2>\n<table id=\"links\"><tr><th>link</th><th>state</th><th>server</th><th>login</th>"
          "<th class=\"num\">in</th><th class=\"num\">out</th><th class=\"num\">skipped</th>"
          "<th>by port: heard / sent</th></tr>\n";
  for (const auto& link : s.links) {
    // A kind "KISS serial" at /dev/ttyUSB0 gives " (KISS serial at /dev/ttyUSB0)". Without a kind
    // the place is left out as well.
    const std::string kind =
        link.kind.empty() ? "" : " (" + link.kind + (link.where.empty() ? "" : " at " + link.where) + ")";
    html += "<tr><td>" + HtmlText(link.name + kind) + "</td><td class=\"" + std::string(link.up ? "up" : "down") + "\">" +
            HtmlText(ViewText(link, time_text)) + "</td><td>" + HtmlText(link.server) + "</td><td>" +
            HtmlText(link.login) + "</td><td class=\"num\">" + Number(link.frames_in) + "</td><td class=\"num\">" +
            Number(link.frames_out) + "</td><td class=\"num\">" + Number(link.skipped) + "</td><td class=\"ports\">" +
            HtmlText(PortsText(link)) + "</td></tr>\n";
  }
  html += "</table>\n";
  html += "<p>Answering: <span id=\"answering\">" + (s.answering.empty() ? "nothing" : HtmlText(s.answering)) +
          "</span>; waiting: <span id=\"queued\">" + Number(s.queued) + "</span>.</p>\n";
  // Plural returns the noun alone, so the number can stand in a span of its own: 1 gives
  // "question", 0 and 2 give "questions".
  html += "<p>Today <span id=\"today\">" + Number(s.today) + "</span> " + Plural(s.today, "question") +
          "; the request log holds <span id=\"log-total\">" + Number(s.log_total) + "</span> " +
          Plural(s.log_total, "line") + "; <span id=\"how-to-ask\">" + Number(s.how_to_ask_total) + "</span> " +
          Plural(s.how_to_ask_total, "question") + " of how to ask, <span id=\"position-answers\">" +
          Number(s.position_answers_total) + "</span> of where a station was heard and <span id=\"privacy-answers\">" +
          Number(s.privacy_answers_total) + "</span> of privacy answered since velmod started; <span id=\"beacons\">" +
          Number(s.beacons_total) + "</span> " + Plural(s.beacons_total, "beacon") + " sent.</p>\n";
  html += "<p>Answers acknowledged by their askers: <span id=\"delivered\">" + Number(s.delivered_total) +
          "</span> " + Plural(s.delivered_total, "part") + " delivered, <span id=\"not-confirmed\">" +
          Number(s.not_confirmed_total) + "</span> not confirmed, <span id=\"refused\">" + Number(s.refused_total) +
          "</span> refused; <span id=\"awaiting-ack\">" + Number(s.awaiting_ack) +
          "</span> awaiting an ack; <span id=\"channel-waiting\">" + Number(s.channel_waiting) + "</span> " +
          Plural(s.channel_waiting, "frame") + " waiting for a turn on the radio, <span id=\"channel-dropped\">" +
          Number(s.channel_dropped_total) + "</span> dropped from a full queue.</p>\n";
  html += "<p>Blocked senders (rcommand/blocked.txt): <span id=\"blocked-patterns\">" + Number(s.blocked_patterns) +
          "</span> " + Plural(s.blocked_patterns, "pattern") + "; <span id=\"blocked\">" + Number(s.blocked_total) +
          "</span> " + Plural(s.blocked_total, "message") + " from them since velmod started. Privacy list "
          "(rcommand/privacy.txt): <span id=\"privacy-calls\">" + Number(s.privacy_calls) + "</span> " +
          Plural(s.privacy_calls, "call") + " answered in part or not at all.</p>\n";
  for (const auto& problem : s.list_problems) html += "<p class=\"down list-problem\">" + HtmlText(problem) + "</p>\n";
  if (!s.near_calls.empty()) {
    // What askers most often get wrong: the call they sent to.
    html += "<h2>Messages for calls near the station's, not answered</h2>\n<p>Askers sent these to another call than " +
            HtmlText(s.station_call) + ", the one that answers.</p>\n<table id=\"near-calls\"><tr><th>call</th>"
            "<th>messages</th><th>last from</th><th>last</th></tr>\n";
    for (const auto& near : s.near_calls) {
      html += "<tr><td>" + HtmlText(near.call) + "</td><td class=\"num\">" + Number(near.messages) + "</td><td>" +
              HtmlText(near.last_sender) + "</td><td>" + HtmlText(time_text(near.last)) + "</td></tr>\n";
    }
    html += "</table>\n";
  }
  // Microseconds as milliseconds with one decimal, cut off and not rounded: 12345 gives 12 and 345
  // / 100 = 3, so "12.3 ms"; 1999 gives "1.9 ms".
  const auto ms = [](std::uint64_t us) {
    return std::to_string(us / 1000) + "." + std::to_string(us % 1000 / 100) + " ms";
  };
  html += "<p>velmod's loop: the longest turn <span id=\"longest-turn\">" + ms(s.loop_longest_turn_us) +
          "</span> since it started, <span id=\"longest-turn-minute\">" + ms(s.loop_longest_turn_last_minute_us) +
          "</span> in the last minute.</p>\n";
  html += CallbookHtml(s, time_text);
  html += PositionsHtml(s, time_text);
  html += "<h2>Questions per hour, last 7 days</h2>\n" + PerHourSvg(s) + "\n";
  html += "<h2>Last events</h2>\n<table id=\"events\"><tr><th>time</th><th>link</th><th>sender</th>"
          "<th>question as heard</th><th>what happened</th></tr>\n";
  for (const auto& e : s.events) {
    // The last cell has up to three pieces: the event's name, the detail after a colon, and the
    // air text in brackets. An empty piece takes its punctuation with it.
    html += "<tr><td>" + HtmlText(time_text(e.at)) + "</td><td>" + LinkName(e.link) + "</td><td>" + HtmlText(e.sender) +
            "</td><td class=\"heard\">" +
            HtmlText(e.heard) + "</td><td>" + HtmlText(QuestionEventName(e.kind)) +
            (e.detail.empty() ? "" : ": " + HtmlText(e.detail)) +
            (e.air.empty() ? "" : " <span class=\"air\">(" + HtmlText(e.air) + ")</span>") + "</td></tr>\n";
  }
  html += "</table>\n<p><a href=\"/status.json\">status.json</a> · <a href=\"/metrics\">metrics</a></p>\n</body></html>\n";
  return html;
}

namespace {

// ",\"not_taken_by\":{\"queue_full\":2,...}": each reason's count.
std::string NotTakenByJson(const StatusSnapshot& s) {
  // Begins with a comma because it is placed after another member of "totals"; it cannot come
  // first in an object.
  std::string json = ",\"not_taken_by\":{";
  // Starts at 1, so the reason with the value 0 is not listed. The names are written as keys
  // without escaping and must hold no quote or backslash.
  for (int r = 1; r < NotTakenReasons; ++r) {
    json += std::string(r > 1 ? "," : "") + "\"" + NotTakenReasonName(static_cast<NotTakenReason>(r)) + "\":" +
            std::to_string(s.not_taken_by[r]);
  }
  return json + "}";
}

}  // namespace

// Written by hand, so each piece brings the comma that parts it from the piece before. Lists are
// written even when empty, as [], so a reader finds the key in any case.
std::string StatusJson(const StatusSnapshot& s, const TimeText& time_text) {
  std::string json = "{\"station\":" + JsonString(s.station_call) + ",\"path\":" + JsonString(s.path);
  json += std::string(",\"radio_up\":") + (SomeRadioUp(s) ? "true" : "false");
  // null and not "" tells a reader that nothing is being answered; "not_taking" below does the
  // same.
  json += ",\"answering\":" + (s.answering.empty() ? std::string("null") : JsonString(s.answering));
  json += ",\"queued\":" + Number(s.queued) + ",\"today\":" + Number(s.today) + ",\"log_total\":" + Number(s.log_total);
  json += ",\"totals\":{\"taken\":" + Number(s.taken_total) + ",\"answered\":" + Number(s.answered_total) +
          ",\"not_taken\":" + Number(s.not_taken_total) + NotTakenByJson(s) + ",\"repeats\":" + Number(s.repeats_total) +
          ",\"stopped\":" + Number(s.stopped_total) + ",\"failed\":" + Number(s.failed_total) +
          ",\"will_retry\":" + Number(s.retries_total) + ",\"given_up\":" + Number(s.given_up_total) +
          ",\"how_to_ask\":" + Number(s.how_to_ask_total) + ",\"delivered\":" + Number(s.delivered_total) +
          ",\"not_confirmed\":" + Number(s.not_confirmed_total) + ",\"refused\":" + Number(s.refused_total) +
          ",\"blocked\":" + Number(s.blocked_total) + ",\"position_answers\":" + Number(s.position_answers_total) +
          ",\"privacy_answers\":" + Number(s.privacy_answers_total) + "}";
  json += ",\"blocked_patterns\":" + Number(s.blocked_patterns) + ",\"privacy_calls\":" + Number(s.privacy_calls);
  json += ",\"awaiting_ack\":" + Number(s.awaiting_ack) + ",\"channel_waiting\":" + Number(s.channel_waiting) +
          ",\"channel_dropped\":" + Number(s.channel_dropped_total) + ",\"beacons\":" + Number(s.beacons_total);
  json += ",\"list_problems\":[";
  for (std::size_t i = 0; i < s.list_problems.size(); ++i) json += (i ? "," : "") + JsonString(s.list_problems[i]);
  json += "],\"near_calls\":[";
  for (std::size_t i = 0; i < s.near_calls.size(); ++i) {
    const auto& near = s.near_calls[i];
    // The std::string around the separator is needed: the next operand is a literal too, and two
    // of those cannot be joined with +.
    json += std::string(i ? "," : "") + "{\"call\":" + JsonString(near.call) + ",\"messages\":" + Number(near.messages) +
            ",\"last_sender\":" + JsonString(near.last_sender) + ",\"last\":" + JsonString(time_text(near.last)) + "}";
  }
  json += "]";
  // No comma is added around these two calls: for the JSON to hold together, what each returns has
  // to begin with a comma and end without one.
  json += CallbookJson(s, time_text);
  json += PositionsJson(s, time_text);
  json += ",\"not_taking\":" + (s.not_taking.empty() ? std::string("null") : JsonString(s.not_taking));
  json += ",\"links\":[";
  for (std::size_t i = 0; i < s.links.size(); ++i) {
    const auto& link = s.links[i];
    json += std::string(i ? "," : "") + "{\"name\":" + JsonString(link.name) + ",\"up\":" + (link.up ? "true" : "false") +
            ",\"since\":" + JsonString(time_text(link.since)) + ",\"problem\":" + JsonString(link.problem) +
            ",\"server\":" + JsonString(link.server) + ",\"login\":" + JsonString(link.login) +
            ",\"in\":" + Number(link.frames_in) + ",\"out\":" + Number(link.frames_out) +
            ",\"skipped\":" + Number(link.skipped) + ",\"kind\":" + JsonString(link.kind) +
            ",\"where\":" + JsonString(link.where) + ",\"ports\":[";
    // The loop over the ports has no index, so this counter tells the first one, which gets no
    // comma.
    std::size_t port_index = 0;
    for (const auto& [port, counts] : link.ports) {
      json += std::string(port_index++ ? "," : "") + "{\"port\":" + std::to_string(port) +
              ",\"heard\":" + Number(counts.heard) + ",\"sent\":" + Number(counts.sent) + "}";
    }
    json += "],\"skipped_by\":{";
    for (std::size_t j = 0; j < link.skipped_by.size(); ++j) {
      json += std::string(j ? "," : "") + JsonString(link.skipped_by[j].first) + ":" + Number(link.skipped_by[j].second);
    }
    json += "}}";
  }
  json += "]";
  json += ",\"loop\":{\"longest_turn_us\":" + Number(s.loop_longest_turn_us) +
          ",\"longest_turn_last_minute_us\":" + Number(s.loop_longest_turn_last_minute_us) + "}";
  json += ",\"per_hour\":[";
  for (std::size_t i = 0; i < s.per_hour.size(); ++i) json += (i ? "," : "") + std::to_string(s.per_hour[i]);
  json += "],\"events\":[";
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    const auto& e = s.events[i];
    // "air" is the one key that may be missing: it is left out when empty, while an empty detail
    // is written as "".
    json += std::string(i ? "," : "") + "{\"time\":" + JsonString(time_text(e.at)) + ",\"sender\":" +
            JsonString(e.sender) + ",\"link\":" + JsonString(LinkName(e.link)) + ",\"heard\":" + JsonString(e.heard) + ",\"what\":" + JsonString(QuestionEventName(e.kind)) +
            ",\"detail\":" + JsonString(e.detail) + (e.air.empty() ? "" : ",\"air\":" + JsonString(e.air)) + "}";
  }
  return json + "]}\n";
}

// False when there are no links. The page's colour and "radio_up" in the JSON both ask here, so
// they cannot disagree.
bool SomeRadioUp(const StatusSnapshot& s) {
  return std::any_of(s.links.begin(), s.links.end(), [](const LinkView& l) { return l.radio && l.up; });
}

}  // namespace velmod
