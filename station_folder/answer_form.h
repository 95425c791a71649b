// Which form of the answer a question asks for: the short one, or the long
// one with the postal address (a second word "u"). A question carries it
// from the air to the request file velmo reads.
#pragma once

namespace station_folder {

enum class AnswerForm { Short, Long };

}  // namespace station_folder
