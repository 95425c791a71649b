/*
 * Wraps an owned descriptor as a non-blocking stream: Read and Write return 0 when nothing can
 * move now and an error when the link has ended or failed. Readiness callbacks go to the shared
 * DescriptorWatch, which must outlive the stream.
 */
#include "os/fd_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/retry.h"

namespace os {

FdStream::FdStream(base::UniqueFd fd, DescriptorWatch& watch) : fd_(std::move(fd)), watch_(watch) {
  ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
  struct stat st {};
  // Descriptors that are not sockets refuse send, so the kind found here picks the system call in
  // Write and the events in PeerClosed.
  socket_ = ::fstat(fd_.get(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// This runs before fd_ closes the descriptor; otherwise old callbacks could fire for a new
// descriptor given the same number.
FdStream::~FdStream() { watch_.Set(fd_.get(), nullptr, nullptr); }

base::Result<std::size_t> FdStream::Read(char* buffer, std::size_t size) {
  const ssize_t n = base::RetryOnInterrupt([&] { return ::read(fd_.get(), buffer, size); });
  if (n > 0) return static_cast<std::size_t>(n);
  // A read of size 0 would also end up here, so size must be above zero.
  if (n == 0) return base::Error("the peer closed the connection");
  if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
  return base::Error(std::strerror(errno));
}

base::Result<std::size_t> FdStream::Write(std::string_view bytes) {
  const ssize_t n = base::RetryOnInterrupt([&] {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
    return socket_ ? ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL)
                   : ::write(fd_.get(), bytes.data(), bytes.size());
  });
  // The count may be less than bytes.size(); the caller keeps the rest and sends it later.
  if (n >= 0) return static_cast<std::size_t>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
  return base::Error(std::string("the link failed: ") + std::strerror(errno));
}

bool FdStream::PeerClosed() {
  // POLLRDHUP has to be requested, while poll reports the other three unasked. The zero timeout
  // makes this a check without waiting.
  pollfd p{fd_.get(), static_cast<short>(socket_ ? POLLRDHUP : 0), 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::size_t FdStream::Unacknowledged() const {
  // TIOCOUTQ is SIOCOUTQ on a socket: what the peer has not acknowledged
  // (TCP) or read (a stream pair); on a serial device, what is not out yet.
  int queued = 0;
  return ::ioctl(fd_.get(), TIOCOUTQ, &queued) == 0 && queued > 0 ? static_cast<std::size_t>(queued) : 0;
}

void FdStream::Watch(std::function<void()> on_readable, std::function<void()> on_writable) {
  watch_.Set(fd_.get(), std::move(on_readable), std::move(on_writable));
}

}  // namespace os
