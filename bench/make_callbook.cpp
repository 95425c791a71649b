// make_callbook N OUTPUT: writes the synthetic callbook of N stations,
// windows-1252, CR LF line ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/callbook.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_callbook N OUTPUT\n");
    return 2;
  }
  const unsigned long long n = std::strtoull(argv[1], nullptr, 10);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::string buffer;
  for (unsigned long long i = 0; i < n; ++i) {
    buffer += bench::CallbookLine(i);
    buffer += "\r\n";
    if (buffer.size() > (1 << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), out);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
