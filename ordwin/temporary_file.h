// A temporary file for a station list a conversion is made from: in
// TMPDIR, or /tmp.
#pragma once

#include <string>

#include "base/result.h"

namespace ordwin {

// what: what it is for, in the error ("the import").
base::Result<std::string> TemporaryList(const std::string& what);

}  // namespace ordwin
