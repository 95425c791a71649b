// National amateur licence lists as their licensing authorities publish
// them, written as station list lines for the compile to read:
//   - the USA's (FCC ULS, l_amat.zip: the "|"-separated EN.dat, HD.dat and
//     AM.dat without a header, joined on the unique system identifier);
//   - Canada's (ISED, amateur_delim.txt or its zip: ";"-separated with a
//     header row).
// Only an active licence is written. A value is written whole or not at
// all: a 5-digit ZIP or a Canadian postal code does not fit the record's
// 4-character postcode and goes to field 10 (kept, never on the air) and
// after the town as the country writes it ("Newington, CT 06111"), the town
// carrying its state or province and its code when they fit its 20
// characters, and a name or a street past its 35 is left out rather than
// cut. A row whose fields do not match its file's layout (a "|" or a line
// break inside a field) is left out, counted and named; a line longer than
// any record stops the reading. Counted, for ordwin -v.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/result.h"

namespace ordwin {

struct LicenceListCounts {
  std::int64_t stations = 0;           // lines written
  std::int64_t not_active = 0;         // licences cancelled, expired, terminated
  std::int64_t postcodes_in_field_10 = 0;
  std::int64_t towns_without_postcode = 0;  // the town (and state) fitted, with its ZIP or postal code it did not
  std::int64_t towns_without_state = 0;  // the town alone fitted
  std::int64_t left_out = 0;           // a name, street or town that fitted nowhere whole
  std::int64_t rows_not_matching = 0;  // rows whose fields do not match the file's layout, left out
  std::vector<std::string> rows_named;  // the first of them: "EN.dat line 7 has 31 fields where ..."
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
