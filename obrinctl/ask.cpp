/*
 * Talks to the daemon over a UNIX stream socket. sock_connect opens the connection, exchange sends
 * one request, half-closes and collects the reply, and ask joins the two and records whether
 * connecting or exchanging failed.
 */
#include "obrinctl/ask.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int sock_connect(const std::string& path, unique_fd& out) {
  if (path.empty()) return ENOENT;  // would name an abstract socket
  if (path.size() > SOCK_PATH_MAX) return ENAMETOOLONG;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr was zeroed and path is at most 107 bytes, so sun_path keeps a terminating NUL.
  std::memcpy(addr.sun_path, path.data(), path.size());
  unique_fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return errno;
  int rc;
  do {
    rc = ::connect(s.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return errno;
  out = std::move(s);
  return 0;
}

namespace {

int send_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send that moves 0 bytes counts as failure, so the loop cannot spin.
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  return 0;
}

void read_to_end(int fd, std::string& reply) {
  std::string buf(1024, '\0');
  size_t len = 0;
  for (;;) {
    // The buffer doubles when full (1024, then 2048, and so on), and len counts the bytes actually
    // read.
    if (len == buf.size()) buf.resize(buf.size() * 2);
    ssize_t n = ::read(fd, buf.data() + len, buf.size() - len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    len += static_cast<size_t>(n);
  }
  buf.resize(len);
  reply = std::move(buf);
}

}  // namespace

int exchange(int fd, const std::string& request, std::string& reply) {
  if (send_all(fd, request) < 0) return -1;
  // Half-closing tells the daemon that the request is complete while the reply can still be read.
  if (::shutdown(fd, SHUT_WR) < 0) return -1;
  read_to_end(fd, reply);
  return 0;
}

int ask(const std::string& sock_path, const std::string& request, std::string& reply,
        ask_error& err) {
  unique_fd s;
  int e = sock_connect(sock_path, s);
  if (e != 0) {
    err = {true, e};
    return -1;
  }
  if (exchange(s.fd, request, reply) < 0) {
    // This is the errno left by the failed send or shutdown.
    err = {false, errno};
    return -1;
  }
  return 0;
}

int reply_is(const std::string& reply, const std::string& word) {
  return reply.starts_with(word) ? 1 : 0;
}
