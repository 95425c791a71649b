// The request log's line for an answer that velmod finishes for velmo: a
// velmo that ended without logging after its answer went out, or one
// whose velmod died in the middle of its answer. One line per answer,
// whoever writes it: none is written when the log's last line is this
// answer's already.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "env/env.h"

namespace velmod_runtime {

// The answer's text from the information fields of its parts, in order:
// each part's text without its place ("1/2 "), joined by the space a cut
// took out, in windows-1252 as the log holds it (ASCII on the air stays
// ASCII here).
std::string ReplyTextOfParts(const std::vector<std::string>& infos);

// Appends the log's line for `asker`'s answer `reply`, dated now, unless
// the log's last line is it already. A missing log is made with it.
base::Status AppendAnswerLogLine(env::Env& env, const std::string& log_path, const std::string& asker,
                                 const std::string& reply);

}  // namespace velmod_runtime
