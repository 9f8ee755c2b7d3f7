// An owned file descriptor.
#pragma once
#include <unistd.h>
#include <utility>

// Move-only owner of a descriptor where -1 means none; a move leaves the source at -1, so exactly
// one object closes it.
struct unique_fd {
  int fd = -1;
  unique_fd() = default;
  explicit unique_fd(int f) : fd(f) {}
  unique_fd(unique_fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  unique_fd& operator=(unique_fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // Gives up ownership: the caller must close the returned descriptor.
  int release() { return std::exchange(fd, -1); }
  explicit operator bool() const { return fd >= 0; }
};
