// Small text files of the station folder: the settings, the request and the
// request log. Lines end in CR LF or LF; the line end is never part of a line.
// Every error names the file and the reason, also when the path is no
// regular file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"

namespace station_folder {

// The longest line the settings and request files may hold. These files carry
// call signs and short texts; anything longer is refused rather than read
// into memory without bound.
inline constexpr std::size_t MaxTextLineBytes = 4096;

// The first max_lines lines of the file (fewer when the file has fewer),
// without a UTF-8 byte order mark at its start. Lines behind them are never
// read.
base::Result<std::vector<std::string>> ReadFirstLines(const std::string& path, std::size_t max_lines);

// The whole of a small file (at most its first max_bytes); empty when it is
// missing. A program's own file: a symbolic link at its name is refused.
base::Result<std::string> ReadSmallFile(const std::string& path, std::size_t max_bytes = 65536);

// The last line of the file (at most its last 4096 bytes), without its
// line end; empty when the file is missing or empty.
base::Result<std::string> LastLine(const std::string& path);

// The file `path` names as the operator knows it: the target of a symbolic
// link at it (the installed station folder's rcommand/rcsetup.txt links to
// /etc/velmo/rcsetup.txt, the file the operator edits), else path itself.
std::string ShownPath(const std::string& path);

// The number of lines in the file: every line end, plus a last line without
// one. A missing file counts 0 and is not created.
base::Result<std::size_t> CountLines(const std::string& path);

}  // namespace station_folder
