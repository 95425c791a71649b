// A serial device opened for a TNC: raw (8N1, no flow control, no echo,
// no line discipline), at a given rate, non-blocking, close-on-exec, held
// exclusively (TIOCEXCL: a second opener is refused, so that no other
// program reads the TNC's frames), and never the process's controlling
// terminal.
#pragma once

#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace os {

// Whether baud is a rate the serial line takes (1200 to 921600, the usual
// ones).
bool IsSerialRate(int baud);

// Whether device is (or links to) a pseudo terminal's end, such as Dire
// Wolf's KISS link (direwolf -p, /tmp/kisstnc): it has no rate, and it
// belongs to the user of the program that made it (and a link to it in
// /tmp, to that user too).
bool IsPseudoTerminal(const std::string& device);

// The error names the device and says why (missing, busy, no serial device;
// a pseudo terminal of another user: which link to use instead).
base::Result<base::UniqueFd> OpenSerialPort(const std::string& device, int baud);

}  // namespace os
