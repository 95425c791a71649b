// env::Stream over a non-blocking descriptor (a socket, a socket pair's
// end), watched by the PosixEnv's poll loop through DescriptorWatch.
#pragma once

#include <functional>

#include "base/unique_fd.h"
#include "env/env.h"

namespace os {

// The loop's registry of descriptors: what to call when one can be read or
// written. A callback may change the registry.
class DescriptorWatch {
 public:
  virtual ~DescriptorWatch() = default;
  // Replaces what is watched on fd; both null: fd is no longer watched.
  virtual void Set(int fd, std::function<void()> on_readable, std::function<void()> on_writable) = 0;
  virtual void WantWrite(int fd, bool want) = 0;
};

class FdStream : public env::Stream {
 public:
  FdStream(base::UniqueFd fd, DescriptorWatch& watch);
  ~FdStream() override;

  base::Result<std::size_t> Read(char* buffer, std::size_t size) override;
  base::Result<std::size_t> Write(std::string_view bytes) override;
  bool PeerClosed() override;
  std::size_t Unacknowledged() const override;
  void Watch(std::function<void()> on_readable, std::function<void()> on_writable) override;
  void WantWrite(bool want) override { watch_.WantWrite(fd_.get(), want); }
  int fd() const { return fd_.get(); }

 private:
  base::UniqueFd fd_;
  DescriptorWatch& watch_;
  bool socket_ = true;  // send(2) with MSG_NOSIGNAL; otherwise write(2)
};

}  // namespace os
