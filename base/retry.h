// System calls go on after a signal interrupted them: the one EINTR loop.
#pragma once

#include <cerrno>

namespace base {

// Calls call() again while it fails (returns -1) with EINTR; returns what the
// last call returned, errno as it left it.
template <class Call>
auto RetryOnInterrupt(Call&& call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace base
