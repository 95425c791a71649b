// Where the running program file lives.
#pragma once

#include <string>

namespace os {

// The folder of the running program file (from /proc/self/exe), without a
// trailing "/"; "." when it cannot be told.
std::string ProgramFolder();

}  // namespace os
