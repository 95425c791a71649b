// send_audio WAV PORT: plays a 44100 Hz 16-bit mono WAV file into Dire
// Wolf's UDP audio input on 127.0.0.1 at about real-time pace, followed by
// a second of silence, as if it had been heard on the air.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: send_audio WAV PORT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> samples((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (samples.size() < 44) {
    std::fprintf(stderr, "%s: not a WAV file\n", argv[1]);
    return 1;
  }
  samples.erase(samples.begin(), samples.begin() + 44);
  samples.resize(samples.size() + 44100 * 2, 0);  // a second of silence

  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Dire Wolf reads datagrams of at most 2000 bytes; longer ones lose their tail.
  constexpr std::size_t kChunk = 1024;  // 512 samples, 11.6 ms
  auto next = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < samples.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, samples.size() - at);
    ::sendto(fd, samples.data() + at, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    next += std::chrono::microseconds(n * 1000000 / 2 / 44100);
    std::this_thread::sleep_until(next);
  }
  ::close(fd);
  return 0;
}
