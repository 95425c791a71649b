/*
 * Runs velmo's lookup and message making inside velmod. LookupOf gathers the input, LookUpAside
 * searches on the Env's thread and brings the outcome back to the loop, and AnswerPartsOf turns a
 * reply into the numbered copies that AnswerOut::Answer takes.
 */
#include "velmod/answers/answer_lookup.h"

#include <exception>

#include "aprs/aprs_message.h"
#include "velmo/answer_messages.h"

namespace velmod_runtime {

velmo::LookupInput LookupOf(const velmod::TakenQuestion& taken, const station_folder::StationFolder& folder,
                            const std::string& owner_call, bool short_form_only) {
  // Filled by position, so the order must follow the fields of velmo::LookupInput; two texts
  // swapped may still compile.
  return {taken.key,
          owner_call,
          taken.sender.text(),
          taken.form == station_folder::AnswerForm::Long ? "u" : "",
          folder.stations(),
          folder.log(),
          short_form_only,
          folder.privacy(),
          folder.log_removed()};
}

std::vector<velmod::AnswerCopy> AnswerPartsOf(const velmod::TakenQuestion& taken, const std::string& reply,
                                              const velmod::ChosenForm& form, int first,
                                              const aprs::AddressPath& path) {
  velmo::AnswerNumbering numbering{first, velmo::HandedMessageNumberMax,
                                   taken.reply_ack && taken.number ? *taken.number : ""};
  std::vector<velmod::AnswerCopy> parts;
  for (auto& info : velmo::AnswerMessages(taken.sender.text(), reply, form.text, numbering, form.chars)) {
    // Read once, here: an ack names the message's number.
    const auto message = aprs::ParseAprsMessage(info);
    // Copied out before info is moved into the packet below. A message without a number gets an
    // empty one, and AnswerDelivery then neither awaits nor resends it.
    const std::string number = message && message->number ? *message->number : "";
    parts.push_back({taken.link, aprs::Packet::Through(taken.asked_of.text(), path, std::move(info)), taken.sender,
                     number});
  }
  return parts;
}

void LookUpAside(env::Env& env, velmo::LookupInput input, std::weak_ptr<void> alive, LookedUp done) {
  // Shared by the two halves: the thread's work fills it, the loop reads it.
  auto found = std::make_shared<base::Result<velmo::LookupOutcome>>(base::Error("not looked up"));
  env.Aside(
      [input = std::move(input), found] {
        // A standard exception becomes an error in `found`, so `done` hears of it like any other
        // failed lookup.
        try {
          *found = velmo::FindAnswer(input);
        } catch (const std::exception& e) {
          *found = base::Error(std::string("the lookup failed: ") + e.what());
        }
      },
      [found, alive = std::move(alive), done = std::move(done)] {
        if (alive.expired()) return;  // the daemon that asked is gone
        done(std::move(*found));
      });
}

}  // namespace velmod_runtime
