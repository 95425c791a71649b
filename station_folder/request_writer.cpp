/*
 * Lays out the request text in memory as two comment lines, five data lines and three filler
 * comments, ten in all.
 */
#include "station_folder/request_writer.h"

#include "base/sanitized.h"

namespace station_folder {

std::string RequestFileText(const HeardQuestion& q) {
  const auto data_line = [](std::string_view text) {
    std::string line = base::Sanitized(text);
    // A heard ";hello" becomes " ;hello", since the reader would skip it as a comment and shift
    // the later data lines.
    if (!line.empty() && line.front() == ';') line.insert(line.begin(), ' ');
    return line + "\r\n";
  };
  std::string file;
  file += "; Written by velmod for one question heard on the air.\r\n";
  file += "; Data lines: asking station, question as heard, extra path, reply style, time heard.\r\n";
  file += data_line(q.sender);
  file += data_line(q.heard);
  // The empty line keeps the reply style in fourth place.
  file += data_line("");
  file += data_line(q.form == AnswerForm::Long ? "u" : "");
  file += data_line(q.heard_at);
  file += ";\r\n;\r\n;\r\n";
  return file;
}

}  // namespace station_folder
