// A taken question answered with velmo's own code, in velmod's process:
// looked up as velmo looks it up (velmo::FindAnswer: the owner's count,
// or the callbook searched and the privacy list applied), off the loop on
// the Env's thread aside, since a scan of a large callbook takes a moment;
// and its answer made into the APRS messages of its parts as velmo makes
// them (velmo::AnswerMessages), in the form the asker's client shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "env/env.h"
#include "station_folder/station_folder.h"
#include "velmo/lookup.h"
#include "velmod/air/answer_copies.h"
#include "velmod/answers/client_forms.h"
#include "velmod/core/taken_question.h"

namespace velmod_runtime {

// What the lookup of `taken` reads: its key, its asker and the form it
// asks for, the owner's call (the settings' line 3, as it stands), and the
// station folder's files. short_form_only: VELMO_ANSWER_FORM=short.
velmo::LookupInput LookupOf(const velmod::TakenQuestion& taken, const station_folder::StationFolder& folder,
                            const std::string& owner_call, bool short_form_only);

// The parts of the answer `reply` (windows-1252) to `taken` in `form`,
// numbered from `first` (the asker's own sequence, 1 to 99; each part
// carries the question's number back when it came in the reply-ack
// form), each from taken.asked_of through `path`, on taken.link.
std::vector<velmod::AnswerCopy> AnswerPartsOf(const velmod::TakenQuestion& taken, const std::string& reply,
                                              const velmod::ChosenForm& form, int first,
                                              const aprs::AddressPath& path);

using LookedUp = std::function<void(base::Result<velmo::LookupOutcome> outcome)>;
// Looks `input` up on env's thread aside; `done` runs from the loop with
// what it found (an error names the file that could not be read), unless
// `alive` has gone by then.
void LookUpAside(env::Env& env, velmo::LookupInput input, std::weak_ptr<void> alive, LookedUp done);

}  // namespace velmod_runtime
