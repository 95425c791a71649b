// Where settings from the environment come from: the process's environment
// in the programs, a table in the tests.
#pragma once

#include <cstdlib>
#include <functional>

namespace base {

// The value of a variable, nullptr when it is unset.
using Environment = std::function<const char*(const char* name)>;

inline const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

}  // namespace base
