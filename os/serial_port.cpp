#include "os/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace os {
namespace {

speed_t Speed(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
  }
}

}  // namespace

bool IsSerialRate(int baud) { return Speed(baud) != B0; }

bool IsPseudoTerminal(const std::string& device) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0) {
    // A link another user made in a sticky folder such as /tmp is not
    // followed for us (fs.protected_symlinks): what it names tells.
    std::array<char, 64> target{};
    const auto n = ::readlink(device.c_str(), target.data(), target.size() - 1);
    return n > 0 && std::string_view(target.data(), static_cast<std::size_t>(n)).starts_with("/dev/pts/");
  }
  if (!S_ISCHR(st.st_mode)) return false;
  // Linux numbers the ends of Unix 98 pseudo terminals with majors 136 to 143.
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

base::Result<base::UniqueFd> OpenSerialPort(const std::string& device, int baud) {
  const auto fail = [&](const std::string& why) { return base::Error(device + ": " + why); };
  if (!IsSerialRate(baud)) return fail(std::to_string(baud) + " baud is no rate a serial line takes");
  base::UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    const int error = errno;
    if (error == EACCES && IsPseudoTerminal(device)) {
      return fail(std::string(std::strerror(error)) +
                  " (a pseudo terminal is open only to the user of the program that made it, such as Dire Wolf's; "
                  "use Dire Wolf's KISS TCP port, VELMOD_KISS=127.0.0.1:8001, or its AGW port instead)");
    }
    return fail(std::strerror(error));
  }
  termios tio{};
  if (::tcgetattr(fd.get(), &tio) != 0) return fail("not a serial device (" + std::string(std::strerror(errno)) + ")");
  if (::ioctl(fd.get(), TIOCEXCL) != 0) return fail(std::string("cannot hold it alone: ") + std::strerror(errno));
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // One byte at least: with no byte waiting a read then fails with EAGAIN
  // (the descriptor is non-blocking), and 0 means the device is gone; with
  // VMIN 0 a terminal would read 0 for "nothing now" too.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, Speed(baud));
  ::cfsetospeed(&tio, Speed(baud));
  if (::tcsetattr(fd.get(), TCSANOW, &tio) != 0) return fail(std::string("cannot set it up: ") + std::strerror(errno));
  ::tcflush(fd.get(), TCIOFLUSH);  // what waited from before is no frame of ours
  return fd;
}

}  // namespace os
