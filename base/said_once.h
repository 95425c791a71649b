// A trouble that lasts (a file that cannot be written, a server that will
// not verify the login) is said once while it lasts: one line in the log
// when it begins, not one every time it is met, and, where the caller
// wants, one when it is over.
#pragma once

#include <utility>

namespace base {

class SaidOnce {
 public:
  // The trouble was met: true the first time since it began (say it now).
  bool Begins() { return !std::exchange(lasting_, true); }
  // It is over: true when it had been said (say that it is mended).
  bool Ends() { return std::exchange(lasting_, false); }
  bool lasting() const { return lasting_; }

 private:
  bool lasting_ = false;
};

}  // namespace base
