// National amateur licence lists as their licensing authorities publish
// them, written as station list lines for the compile to read:
//   - the USA's (FCC ULS, l_amat.zip: the "|"-separated EN.dat, HD.dat and
//     AM.dat without a header, joined on the unique system identifier);
//   - Canada's (ISED, amateur_delim.txt or its zip: ";"-separated with a
//     header row).
// Only an active licence is written. A value is written whole or not at
// all: a 5-digit ZIP or a Canadian postal code does not fit the record's
// 4-character postcode and goes to field 10 (kept, never on the air), the
// town carries its state or province when both fit its 20 characters, and
// a name or a street past its 35 is left out rather than cut. Counted, for
// ordwin -v.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "base/result.h"

namespace ordwin {

struct LicenceListCounts {
  std::int64_t stations = 0;           // lines written
  std::int64_t not_active = 0;         // licences cancelled, expired, terminated
  std::int64_t postcodes_in_field_10 = 0;
  std::int64_t towns_without_state = 0;  // the town alone fitted
  std::int64_t left_out = 0;           // a name, street or town that fitted nowhere whole
  std::string data_date;  // YYYY-MM-DD the data itself names (the date its zip gives HD.dat or amateur_delim.txt); empty: none
};

// path: the FCC's l_amat.zip as it is published (read with minizip), or the
// folder of its EN.dat, HD.dat and AM.dat.
// today: a licence whose expiry date is before it is not active.
base::Result<LicenceListCounts> ImportFccUls(const std::string& folder, std::chrono::system_clock::time_point today,
                                             std::ostream& out);
// path: amateur_delim.txt (or a zip holding it), in UTF-8 or windows-1252.
base::Result<LicenceListCounts> ImportIsed(const std::string& path, std::ostream& out);

}  // namespace ordwin
