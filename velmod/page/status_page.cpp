/*
 * Turns one StatusSnapshot into the HTML page and the JSON document, and holds the escaping both
 * depend on. StatusHtml and StatusJson each build a single string from top to bottom, splicing in
 * finished blocks for the summary, the callbook and the positions, and the page also the week's
 * pictures. They only read the snapshot, so they share no state and may be called in either order.
 * Raw text is converted from windows-1252 and escaped at the point where it is inserted, while
 * helpers that return HTML or JSON are inserted as they are; mixing up the two kinds either
 * escapes twice or not at all.
 */
#include "velmod/page/status_page.h"

#include <algorithm>
#include <cstdio>

#include "base/cp1252.h"
#include "velmod/page/callbook_section.h"
#include "velmod/page/positions_section.h"
#include "velmod/page/week_pictures.h"

namespace velmod {
namespace {

// The page's look: each time on one line, a table wider than a phone
// scrolling in its own box, the pictures as wide as the page.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:0 auto;padding:8px 14px;max-width:1500px;color:#222;line-height:1.35;"
    "overflow-wrap:break-word}"
    "h1{font-size:1.5em;margin:.3em 0}h2{font-size:1.2em;margin:1.2em 0 .4em;border-bottom:1px solid #ccc}"
    "h3{font-size:1em;margin:.8em 0 .2em}table{border-collapse:collapse;display:block;overflow-x:auto;max-width:100%}"
    "td,th{border-bottom:1px solid #ddd;padding:2px 8px;text-align:left;vertical-align:top}"
    ".up{color:#060}.down{color:#a00}.off{color:#666}.num{text-align:right}.t{white-space:nowrap}"
    "td.heard{overflow-wrap:anywhere}.link{font-weight:bold}"
    ".summary{border-left:6px solid #2a8a4a;background:#eef7f0;padding:6px 12px;margin:8px 0}"
    ".summary.needs{border-color:#c0392b;background:#fcf0ee}#state{font-size:1.15em;font-weight:bold;margin:.2em 0}"
    ".needs-you{margin:.3em 0}#problems{margin:.2em 0;padding-left:1.6em}.problem{margin:.45em 0}"
    ".problem .what{font-weight:bold;color:#a00}figure{margin:.4em 0 1.2em}"
    "figcaption{font-size:.9em;color:#333;max-width:70em}svg.week{display:block;font-size:11px}"
    ".plot{fill:#f4f4f4}.grid{stroke:#ccc}.day{stroke:#888;stroke-dasharray:2 2}"
    ".budget{stroke:#c0392b;stroke-width:1.5;stroke-dasharray:5 3}"
    ".label{font-size:11px;fill:#333;paint-order:stroke;stroke:#fff;stroke-width:3px;stroke-linejoin:round}"
    ".plot-square{display:block;width:100%;max-width:440px;height:auto;font-size:11px}.ring{fill:none;stroke:#ccc}"
    ".direct{fill:#2a8a4a}.digipeated{fill:none;stroke:#3b78c4;stroke-width:2}"
    ".swatch{display:inline-block;margin-right:.8em}"
    ".sw{display:inline-block;width:.8em;height:.8em;margin-right:.3em;vertical-align:-1px}"
    "@media (max-width:600px){body{padding:6px}td,th{padding:2px 4px}}";

// "1 question", "2 questions": counts as a person writes them.
std::string Plural(std::uint64_t count, const std::string& noun) { return count == 1 ? noun : noun + "s"; }

// Plain digits with no grouping, so the same helper serves table cells and JSON numbers.
std::string Number(std::uint64_t n) { return std::to_string(n); }

// Every link in a few words, each coloured by its own state, for the
// page's head: none is "the" link.
std::string LinksHtml(const StatusSnapshot& s, const TimeText& time_text) {
  // Without this the sentence in the page's head would read "Links: ." before the first link is
  // known.
  if (s.links.empty()) return "not connected yet";
  std::string html;
  for (const auto& link : s.links) {
    // Looked at only when the link is not up, so up wins over off in both the colour and the
    // words. A link neither up nor off is shown as being retried, with its problem as the cause.
    const bool off = link.TurnedOff();
    // The separator depends on html still being empty, which holds for the first link alone.
    // WhenHtml already returns HTML and is not escaped again, or its tags would show as text; the
    // name and the problem are raw and go through HtmlText.
    html += (html.empty() ? "" : "; ") + std::string("<span class=\"link ") + (link.up ? "up" : off ? "off" : "down") +
            "\" data-link=\"" + HtmlText(link.name) + "\">" + HtmlText(link.name) + " " +
            (link.up  ? "connected since " + WhenHtml(s, link.since, time_text)
             : off    ? HtmlText(link.problem)
                      : HtmlText("retrying: " + link.problem)) +
            "</span>";
  }
  return html;
}

// The state cell of the links table. A link that is up may still carry a problem, which then
// follows the time after a semicolon; one that is not up shows the problem alone after "down: ".
std::string ViewHtml(const StatusSnapshot& s, const LinkView& link, const TimeText& time_text) {
  if (!link.up) return HtmlText("down: " + link.problem);
  std::string html = "connected since " + WhenHtml(s, link.since, time_text);
  if (!link.problem.empty()) html += HtmlText("; " + link.problem);
  return html;
}

// "port 0: 5 / 3; port 1: 2 / 2", or "" before anything went either way.
std::string PortsText(const LinkView& link) {
  // The result is plain text, which StatusHtml escapes when it fills the cell. An empty text marks
  // the first port, so "; " comes only between ports.
  std::string text;
  for (const auto& [port, counts] : link.ports) {
    text += (text.empty() ? "port " : "; port ") + std::to_string(port) + ": " + Number(counts.heard) + " / " +
            Number(counts.sent);
  }
  return text;
}

}  // namespace

// Converts to UTF-8 first and then escapes byte by byte. That cannot split a character: the five
// escaped ones are ASCII, and the bytes of longer UTF-8 sequences are all 0x80 or above. Quotes
// are escaped as well because the result is also used inside attributes, such as data-link. Give
// it raw text once only, as a second pass would escape the ampersands of the first.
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

// The quotes are part of the result, so callers join it straight to a key or a comma. An empty
// text gives an empty JSON string; where null is wanted, the caller writes it instead.
std::string JsonString(std::string_view cp1252) {
  std::string out = "\"";
  for (char c : base::Cp1252ToUtf8(cp1252)) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20.
    // As unsigned it is 195 and is copied unchanged by the last branch.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<' || c == '>' || c == '&' || u == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The head declares UTF-8 because that is what HtmlText produces, and asks the browser to load the
// page again every five seconds. Tags opened in one piece are closed in a later one, so a piece
// that is moved or made conditional must take its closing tags along.
std::string StatusHtml(const StatusSnapshot& s, const TimeText& time_text) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"refresh\" content=\"5\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>velmod " + HtmlText(s.station_call) + "</title>"
      "<style>" + std::string(kStyle) + "</style></head><body>\n";
  html += "<h1>velmod <span id=\"call\">" + HtmlText(s.station_call) + "</span></h1>\n";
  html += SummaryHtml(s, time_text);
  html += "<p>Path <span id=\"path\">" + HtmlText(s.path) + "</span>. Links: <span id=\"links-now\">" +
          LinksHtml(s, time_text) + "</span>.</p>\n";
  html += "<p>Answering: <span id=\"answering\">" + (s.answering.empty() ? "nothing" : HtmlText(s.answering)) +
          "</span>; waiting: <span id=\"queued\">" + Number(s.queued) + "</span>.</p>\n";
  html += WeekHtml(s, time_text);
  html += "<h2>Links</h2>\n<table id=\"links\"><tr><th>link</th><th>state</th><th>server</th><th>login</th>"
          "<th class=\"num\">in</th><th class=\"num\">out</th><th class=\"num\">skipped</th>"
          "<th>by port: heard / sent</th></tr>\n";
  for (const auto& link : s.links) {
    // Adds the kind and place after the name: name "tnc", kind "KISS serial" and where
    // "/dev/ttyS0" read "tnc (KISS serial at /dev/ttyS0)". An empty kind drops the place too. It
    // is still raw text here and is escaped together with the name below.
    const std::string kind =
        link.kind.empty() ? "" : " (" + link.kind + (link.where.empty() ? "" : " at " + link.where) + ")";
    // The eight cells follow the order of the header row above; a column added to one must be
    // added to the other.
    html += "<tr><td>" + HtmlText(link.name + kind) + "</td><td class=\"" + std::string(link.up ? "up" : "down") + "\">" +
            ViewHtml(s, link, time_text) + "</td><td>" + HtmlText(link.server) + "</td><td>" +
            HtmlText(link.login) + "</td><td class=\"num\">" + Number(link.frames_in) + "</td><td class=\"num\">" +
            Number(link.frames_out) + "</td><td class=\"num\">" + Number(link.skipped) + "</td><td class=\"ports\">" +
            HtmlText(PortsText(link)) + "</td></tr>\n";
  }
  html += "</table>\n";
  // Plural returns the noun alone, since the number stands in a span of its own: 1 gives
  // "question", 0 and 2 give "questions".
  html += "<p>Today <span id=\"today\">" + Number(s.today) + "</span> " + Plural(s.today, "question") +
          "; the request log holds <span id=\"log-total\">" + Number(s.log_total) + "</span> " +
          Plural(s.log_total, "line") + "; <span id=\"how-to-ask\">" + Number(s.how_to_ask_total) + "</span> " +
          Plural(s.how_to_ask_total, "question") + " of how to ask, <span id=\"position-answers\">" +
          Number(s.position_answers_total) + "</span> of where a station was heard and <span id=\"privacy-answers\">" +
          Number(s.privacy_answers_total) + "</span> of privacy answered by velmod; <span id=\"beacons\">" +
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
          "</span> " + Plural(s.blocked_total, "message") + " from them. Privacy list "
          "(rcommand/privacy.txt): <span id=\"privacy-calls\">" + Number(s.privacy_calls) + "</span> " +
          Plural(s.privacy_calls, "call") + " answered in part or not at all.</p>\n";
  for (const auto& problem : s.list_problems) html += "<p class=\"down list-problem\">" + HtmlText(problem) + "</p>\n";
  // Heading, explanation and table are left out together when there is nothing to show, while the
  // events table below keeps its header even when empty.
  if (!s.near_calls.empty()) {
    // What askers most often get wrong: the call they sent to.
    html += "<h2>Messages for calls near the station's, not answered</h2>\n<p>Askers sent these to another call than " +
            HtmlText(s.station_call) + ", the one that answers.</p>\n<table id=\"near-calls\"><tr><th>call</th>"
            "<th>messages</th><th>last from</th><th>last</th></tr>\n";
    for (const auto& near : s.near_calls) {
      html += "<tr><td>" + HtmlText(near.call) + "</td><td class=\"num\">" + Number(near.messages) + "</td><td>" +
              HtmlText(near.last_sender) + "</td><td>" + WhenHtml(s, near.last, time_text) + "</td></tr>\n";
    }
    html += "</table>\n";
  }
  const auto ms = [](std::uint64_t us) {
    // Whole-number arithmetic that cuts and does not round: 12345 us is 12 and 345 / 100 = 3, so
    // "12.3 ms"; 1999 us reads "1.9 ms", and anything under 100 us reads "0.0 ms".
    return std::to_string(us / 1000) + "." + std::to_string(us % 1000 / 100) + " ms";
  };
  html += "<p>velmod's loop: the longest turn <span id=\"longest-turn\">" + ms(s.loop_longest_turn_us) +
          "</span> since it started, <span id=\"longest-turn-minute\">" + ms(s.loop_longest_turn_last_minute_us) +
          "</span> in the last minute.</p>\n";
  html += CallbookHtml(s, time_text);
  html += PositionsHtml(s, time_text);
  html += "<h2>Last events</h2>\n<table id=\"events\"><tr><th>time</th><th>link</th><th>sender</th>"
          "<th>question as heard</th><th>what happened</th></tr>\n";
  // Rows keep the snapshot's order. The detail and the form on the air are added only where the
  // event has them, so no stray colon or empty brackets appear.
  for (const auto& e : s.events) {
    html += "<tr><td>" + WhenHtml(s, e.at, time_text) + "</td><td>" + LinkName(e.link) + "</td><td>" + HtmlText(e.sender) +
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
  // Begins with a comma because StatusJson splices it into "totals" right after "not_taken". The
  // loop starts at 1, as in the metrics, so "r > 1" is the test for every entry but the first.
  std::string json = ",\"not_taken_by\":{";
  for (int r = 1; r < NotTakenReasons; ++r) {
    json += std::string(r > 1 ? "," : "") + "\"" + NotTakenReasonName(static_cast<NotTakenReason>(r)) + "\":" +
            std::to_string(s.not_taken_by[r]);
  }
  return json + "}";
}

// ",\"week_outcomes\":{\"answered\":12,...}": the week's questions by outcome.
std::string WeekOutcomesJson(const StatusSnapshot& s) {
  std::string json = ",\"week_outcomes\":{";
  for (int outcome = 0; outcome < Outcomes; ++outcome) {
    // Adds up one outcome over the hours of the week: 5, 0 and 7 answered in three hours give 12.
    // Outcomes count from 0, unlike the reasons above, and one that never occurred is still
    // written as 0.
    std::uint64_t n = 0;
    for (const auto& hour : s.week_hours) n += hour.outcomes[static_cast<std::size_t>(outcome)];
    json += std::string(outcome ? "," : "") + "\"" + OutcomeKey(outcome) + "\":" + std::to_string(n);
  }
  return json + "}";
}

}  // namespace

// After the opening "station" each further member brings its own leading comma. The spliced blocks
// of CallbookJson, PositionsJson and SummaryJson must keep to this too and end without a comma, or
// the document no longer parses.
std::string StatusJson(const StatusSnapshot& s, const TimeText& time_text) {
  std::string json = "{\"station\":" + JsonString(s.station_call) + ",\"path\":" + JsonString(s.path);
  // The literal is made a std::string first because two character pointers cannot be added; the
  // same holds for the other lines that begin so.
  json += std::string(",\"radio_up\":") + (SomeRadioUp(s) ? "true" : "false");
  json += ",\"answering\":" + (s.answering.empty() ? std::string("null") : JsonString(s.answering));
  json += ",\"queued\":" + Number(s.queued) + ",\"today\":" + Number(s.today) + ",\"log_total\":" + Number(s.log_total);
  json += ",\"totals\":{\"taken\":" + Number(s.taken_total) + ",\"answered\":" + Number(s.answered_total) +
          ",\"not_taken\":" + Number(s.not_taken_total) + NotTakenByJson(s) + ",\"repeats\":" + Number(s.repeats_total) +
          ",\"failed\":" + Number(s.failed_total) +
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
    // Times in the JSON are what time_text returns, as a quoted string, without the "ago" part and
    // the markup that WhenHtml adds for the page.
    json += std::string(i ? "," : "") + "{\"call\":" + JsonString(near.call) + ",\"messages\":" + Number(near.messages) +
            ",\"last_sender\":" + JsonString(near.last_sender) + ",\"last\":" + JsonString(time_text(near.last)) + "}";
  }
  json += "]";
  json += CallbookJson(s, time_text);
  json += PositionsJson(s, time_text);
  json += ",\"not_taking\":" + (s.not_taking.empty() ? std::string("null") : JsonString(s.not_taking));
  json += SummaryJson(s, time_text) + WeekOutcomesJson(s);
  json += ",\"links\":[";
  for (std::size_t i = 0; i < s.links.size(); ++i) {
    const auto& link = s.links[i];
    json += std::string(i ? "," : "") + "{\"name\":" + JsonString(link.name) + ",\"up\":" + (link.up ? "true" : "false") +
            ",\"since\":" + JsonString(time_text(link.since)) + ",\"problem\":" + JsonString(link.problem) +
            ",\"server\":" + JsonString(link.server) + ",\"login\":" + JsonString(link.login) +
            ",\"in\":" + Number(link.frames_in) + ",\"out\":" + Number(link.frames_out) +
            ",\"skipped\":" + Number(link.skipped) + ",\"kind\":" + JsonString(link.kind) +
            ",\"where\":" + JsonString(link.where) + ",\"ports\":[";
    // The loop over the ports has no index of its own, so this counter tells the first entry,
    // which takes no comma, from the later ones. It starts again at 0 for each link.
    std::size_t port_index = 0;
    for (const auto& [port, counts] : link.ports) {
      json += std::string(port_index++ ? "," : "") + "{\"port\":" + std::to_string(port) +
              ",\"heard\":" + Number(counts.heard) + ",\"sent\":" + Number(counts.sent) + "}";
    }
    json += "],\"skipped_by\":{";
    // Here the reasons become the keys of an object, so a reason must stand only once in a link's
    // list; a repeated key would leave most readers with just one of the counts.
    for (std::size_t j = 0; j < link.skipped_by.size(); ++j) {
      json += std::string(j ? "," : "") + JsonString(link.skipped_by[j].first) + ":" + Number(link.skipped_by[j].second);
    }
    json += "}}";
  }
  json += "]";
  json += ",\"loop\":{\"longest_turn_us\":" + Number(s.loop_longest_turn_us) +
          ",\"longest_turn_last_minute_us\":" + Number(s.loop_longest_turn_last_minute_us) + "}";
  json += ",\"per_hour\":[";
  // Bare numbers in the snapshot's order, without times; a reader has to know which hour the first
  // one stands for. An empty list gives an empty array.
  for (std::size_t i = 0; i < s.per_hour.size(); ++i) json += (i ? "," : "") + std::to_string(s.per_hour[i]);
  json += "],\"events\":[";
  for (std::size_t i = 0; i < s.events.size(); ++i) {
    const auto& e = s.events[i];
    // "air" is left out when the event has none, whereas "detail" is then an empty string, so a
    // tool must treat "air" as optional.
    json += std::string(i ? "," : "") + "{\"time\":" + JsonString(time_text(e.at)) + ",\"sender\":" +
            JsonString(e.sender) + ",\"link\":" + JsonString(LinkName(e.link)) + ",\"heard\":" + JsonString(e.heard) + ",\"what\":" + JsonString(QuestionEventName(e.kind)) +
            ",\"detail\":" + JsonString(e.detail) + (e.air.empty() ? "" : ",\"air\":" + JsonString(e.air)) + "}";
  }
  return json + "]}\n";
}

// False for an empty list too. The JSON and the metrics both ask here, so "radio_up" and
// velmod_link_up agree for the same snapshot.
bool SomeRadioUp(const StatusSnapshot& s) {
  return std::any_of(s.links.begin(), s.links.end(), [](const LinkView& l) { return l.radio && l.up; });
}

}  // namespace velmod
