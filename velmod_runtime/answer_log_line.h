// The request log's line for an answer that velmod finishes for velmo: a
// velmo that ended without logging after its answer went out, or one
// whose velmod died in the middle of its answer. One line per answer,
// whoever writes it: none is written when the log's last line is this
// answer's already.
#pragma once

#include <string>

#include "base/result.h"
#include "env/env.h"

namespace velmod_runtime {

// Appends the log's line for `asker`'s answer `reply`, dated now, unless
// the log's last line is it already. A missing log is made with it.
base::Status AppendAnswerLogLine(env::Env& env, const std::string& log_path, const std::string& asker,
                                 const std::string& reply);

}  // namespace velmod_runtime
