// The operator's list files (rcommand/privacy.txt, rcommand/blocked.txt),
// read one way: one entry a line, "#" begins a comment, blanks around an
// entry and empty lines are nothing, a UTF-8 byte order mark at the start
// (as Windows editors save) is no part of the first line. A line that is
// no entry is named with its number, so that the operator finds it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace station_folder {

// An entry's text, without its comment and blanks, and its line number
// from 1.
struct ListLine {
  std::size_t number = 0;
  std::string_view text;
};
std::vector<ListLine> ListLines(std::string_view file_text);

// A line that is not what it means to be, and what is made of it.
struct ListProblem {
  std::size_t line = 0;
  std::string message;  // what the line holds and what is wrong, without the file
  friend bool operator==(const ListProblem&, const ListProblem&) = default;
};
// "PATH line N: MESSAGE", as the log, --check and the page say it.
std::string ListProblemText(const std::string& path, const ListProblem& problem);

}  // namespace station_folder
