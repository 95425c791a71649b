#include "station_folder/request_writer.h"

namespace station_folder {

std::string Sanitized(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return clean;
}

std::string RequestFileText(const HeardQuestion& q) {
  const auto data_line = [](std::string_view text) {
    std::string line = Sanitized(text);
    if (!line.empty() && line.front() == ';') line.insert(line.begin(), ' ');
    return line + "\r\n";
  };
  std::string file;
  file += "; Written by velmod for one question heard on the air.\r\n";
  file += "; Data lines: asking station, question as heard, extra path, reply style, time heard.\r\n";
  file += data_line(q.sender);
  file += data_line(q.heard);
  file += data_line("");
  file += data_line(q.long_form ? "u" : "");
  file += data_line(q.heard_at);
  file += ";\r\n;\r\n;\r\n";
  return file;
}

}  // namespace station_folder
