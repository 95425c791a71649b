// The way a question came, and so the way its acknowledgement and answer go
// back: heard on the radio through the packet engine, or read from APRS-IS,
// the internet network of APRS servers.
#pragma once

namespace velmod {

enum class Via { Radio, AprsIs };
inline constexpr int ViaCount = 2;

// "radio" or "APRS-IS", for the log and the page.
inline const char* ViaName(Via via) { return via == Via::Radio ? "radio" : "APRS-IS"; }

}  // namespace velmod
