// The status page's counters in the Prometheus text format.
#include "velmod/page/status_page.h"

#include <string>

#include "velmod/page/callbook_section.h"
#include "velmod/page/positions_section.h"

namespace velmod {

// Builds the three lines of one unlabelled sample; a value of 3 for velmod_queue_length ends in
// "velmod_queue_length 3". Name, type and help go in as they stand, so they must hold no line
// break: one inside the help would start a new line of the text format.
std::string MetricText(const char* name, const char* type, const char* help, std::uint64_t value) {
  return std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " +
         std::to_string(value) + "\n";
}

// Appends to one string, family by family, because the format wants the HELP and TYPE lines ahead
// of a family's samples and those samples kept together. The totals go out as they stand; rates
// are left to whoever scrapes them.
std::string StatusMetrics(const StatusSnapshot& s) {
  std::string m;
  const auto metric = [&](const char* name, const char* type, const char* help, std::uint64_t value) {
    m += MetricText(name, type, help, value);
  };
  m += SummaryMetrics(s);
  metric("velmod_link_up", "gauge", "Whether some radio link (the engine, a TNC) stands.", SomeRadioUp(s) ? 1 : 0);
  metric("velmod_queue_length", "gauge", "Questions waiting to be answered.", s.queued);
  metric("velmod_answering", "gauge", "Whether a question is being answered (looked up, or its first copies waiting).",
         s.answering.empty() ? 0 : 1);
  metric("velmod_questions_taken_total", "counter", "Questions taken on and acknowledged.", s.taken_total);
  metric("velmod_questions_answered_total", "counter", "Questions whose answer went out.", s.answered_total);
  metric("velmod_questions_failed_total", "counter", "Questions whose lookup failed, not tried again.",
         s.failed_total);
  metric("velmod_questions_retried_total", "counter", "Answers that did not go out and were tried again.",
         s.retries_total);
  metric("velmod_questions_given_up_total", "counter", "Questions taken but never answered.", s.given_up_total);
  // not_taking holds the reason why no question is taken, so an empty text means 1. The reason
  // itself is not exported here; status.json carries it.
  metric("velmod_taking_questions", "gauge", "Whether questions are taken (the settings are valid).",
         s.not_taking.empty() ? 1 : 0);
  metric("velmod_questions_not_taken_total", "counter", "Questions not taken (queue, answer, sender limit).",
         s.not_taken_total);
  // A labelled family is written by hand, since MetricText puts out one sample without labels.
  // HELP and TYPE stand once, ahead of the loop that adds a sample for each reason.
  m += "# HELP velmod_questions_not_taken_by_reason_total Questions not taken, by why.\n"
       "# TYPE velmod_questions_not_taken_by_reason_total counter\n";
  // Starts at 1, so the enum's value 0 gets no series. Reasons with a count of 0 are still
  // written, which lets a graph show the series before the first case. not_taken_by is indexed by
  // the enum's value and must have room for NotTakenReasons entries.
  for (int r = 1; r < NotTakenReasons; ++r) {
    m += std::string("velmod_questions_not_taken_by_reason_total{reason=\"") +
         NotTakenReasonName(static_cast<NotTakenReason>(r)) + "\"} " + std::to_string(s.not_taken_by[r]) + "\n";
  }
  metric("velmod_repeats_total", "counter", "Repeats acknowledged again.", s.repeats_total);
  metric("velmod_request_log_lines", "gauge", "Lines in the request log.", s.log_total);
  metric("velmod_how_to_ask_answered_total", "counter", "Questions of how to ask (\"?\", \"help\") answered by velmod.",
         s.how_to_ask_total);
  metric("velmod_position_answers_total", "counter", "Questions of where a station was heard (\"CALL p\") answered.",
         s.position_answers_total);
  metric("velmod_privacy_answers_total", "counter", "Privacy requests answered.", s.privacy_answers_total);
  m += "# HELP velmod_near_call_messages_total Messages for a call near the station's, not answered, by call.\n"
       "# TYPE velmod_near_call_messages_total counter\n";
  // The calls are no fixed set as the reasons are: a series exists only while its call is in
  // near_calls. With none there, HELP and TYPE stand alone.
  for (const auto& near : s.near_calls) {
    m += "velmod_near_call_messages_total{call=\"" + near.call + "\"} " + std::to_string(near.messages) + "\n";
  }
  metric("velmod_answer_parts_delivered_total", "counter", "Answer parts the asker acknowledged (delivered).",
         s.delivered_total);
  metric("velmod_answer_parts_not_confirmed_total", "counter",
         "Answer parts never acknowledged, however often they went out (not confirmed).", s.not_confirmed_total);
  metric("velmod_answer_parts_refused_total", "counter", "Answer parts the asker refused (rej).", s.refused_total);
  metric("velmod_blocked_messages_total", "counter", "Messages from senders rcommand/blocked.txt blocks.",
         s.blocked_total);
  metric("velmod_privacy_list_calls", "gauge", "Calls rcommand/privacy.txt answers in part or not at all.",
         s.privacy_calls);
  metric("velmod_answer_parts_awaiting_ack", "gauge", "Answer parts sent and not acknowledged yet.", s.awaiting_ack);
  metric("velmod_radio_frames_waiting", "gauge", "Frames waiting for their turn under a radio channel's budget.",
         s.channel_waiting);
  metric("velmod_radio_frames_dropped_total", "counter",
         "Frames dropped because a radio channel's queue was full (replies, beacons and resends first).",
         s.channel_dropped_total);
  // Only the number of bad lines is exported; their texts are on the page and in status.json.
  metric("velmod_list_problems", "gauge", "Lines of rcommand/privacy.txt and rcommand/blocked.txt that are no entry.",
         s.list_problems.size());
  metric("velmod_beacons_sent_total", "counter", "Beacons sent (VELMOD_BEACON), over every link.", s.beacons_total);
  metric("velmod_answer_not_sent_total", "counter", "Answer copies that could not go out (their link was down).",
         s.not_sent_total);
  // Both loop times stay in whole microseconds, as the metric names say; the page turns the same
  // fields into milliseconds.
  metric("velmod_loop_longest_turn_microseconds", "gauge",
         "The longest turn of velmod's loop since it started (the work between two waits).", s.loop_longest_turn_us);
  metric("velmod_loop_longest_turn_last_minute_microseconds", "gauge",
         "The longest turn of velmod's loop in the last minute.", s.loop_longest_turn_last_minute_us);
  m += CallbookMetrics(s);
  m += PositionsMetrics(s);
  // One series per link, labelled with its name.
  const auto per_link = [&](const char* name, const char* type, const char* help, auto value) {
    // Writes one whole family per call and walks the links inside it, so that the series of
    // different families do not mix. The value parameter is generic: each caller passes a lambda
    // that picks its number from a LinkView, whatever integer type that number has.
    m += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    for (const auto& link : s.links) {
      m += std::string(name) + "{link=\"" + link.name + "\"} " + std::to_string(value(link)) + "\n";
    }
  };
  // A link that is not up reads 0 whatever the cause; the page's head tells a link turned off from
  // one being retried.
  per_link("velmod_link_connected", "gauge", "Whether the link stands.", [](const LinkView& l) { return l.up ? 1 : 0; });
  per_link("velmod_link_lines_in_total", "counter", "Lines or frames that came in over the link.",
           [](const LinkView& l) { return l.frames_in; });
  per_link("velmod_link_lines_out_total", "counter", "Lines or frames sent over the link.",
           [](const LinkView& l) { return l.frames_out; });
  per_link("velmod_link_lines_skipped_total", "counter", "Lines or frames skipped: malformed, overlong or refused.",
           [](const LinkView& l) { return l.skipped; });
  m += "# HELP velmod_link_frames_skipped_by_reason_total Frames skipped, by why.\n"
       "# TYPE velmod_link_frames_skipped_by_reason_total counter\n";
  // Two labels are needed here, so per_link does not fit. A link with nothing in skipped_by adds
  // no sample, and a reason should stand once per link there, since two samples with equal labels
  // would clash.
  for (const auto& link : s.links) {
    for (const auto& [reason, count] : link.skipped_by) {
      m += "velmod_link_frames_skipped_by_reason_total{link=\"" + link.name + "\",reason=\"" + reason + "\"} " +
           std::to_string(count) + "\n";
    }
  }
  return m;
}

}  // namespace velmod
