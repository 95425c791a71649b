// Which answer a question asks for: the short one, or the long one with
// the postal address (a second word "u"), which velmo gives from the
// callbook; or where the station was heard last (a second word "p"),
// which velmod gives from the positions it heard, never written into a
// request. A question carries it from the air to its answer.
#pragma once

namespace station_folder {

enum class AnswerForm { Short, Long, Position };

}  // namespace station_folder
