// A file of the station folder that velmod keeps for its next start (the
// answers awaited, the answers' numbers, the positions heard), written
// whole in one step; a failure said once while it lasts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/said_once.h"
#include "env/env.h"

namespace velmod_runtime {

// Replaces `path` with `text`; on a failure says "WHAT cannot be kept for
// a restart: WHY" the first time it fails since it last worked. Whether it
// was written.
inline bool KeepFile(env::Env& env, const std::string& path, std::string_view text, const std::string& what,
                     base::SaidOnce& failing, const std::function<void(const std::string&)>& say) {
  if (const auto kept = env.files().Replace(path, text); !kept) {
    if (failing.Begins()) say(what + " cannot be kept for a restart: " + kept.error().message());
    return false;
  }
  failing.Ends();
  return true;
}

}  // namespace velmod_runtime
