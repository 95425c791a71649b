// Reads a text file line by line in large blocks. Lines end in LF or CR LF;
// a last line without a line end is still a line, and a line end at the very
// end of the file adds none. Lines may be of any length.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ordwin {

class LineReader {
 public:
  // The size of one read; a line may span any number of blocks.
  static constexpr std::size_t BlockBytes = 1 << 20;

  // Throws stationdb::FileError when the file cannot be opened.
  explicit LineReader(const std::string& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end, valid until the next call; false at
  // the end. Throws stationdb::FileError on a read error.
  bool Next(std::string_view* line);
  // Starts again from the first line.
  void Rewind();

 private:
  bool Fill();
  std::string path_;
  int fd_ = -1;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string carry_;
  bool at_end_ = false;
};

}  // namespace ordwin
