/*
 * Tests the client side of the control socket. exchange sends a request, half-closes its write end
 * and reads the reply until end of file. sock_connect and ask turn path and connection failures
 * into errno values. fake_peer plays the daemon on a socketpair from a thread, so each test runs
 * without a real server.
 */
#include "obrinctl/ask.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

// The daemon's end of a connected pair: reads the request to end of file,
// then answers `reply` and closes.
struct fake_peer {
  // mine goes to the code under test; theirs is used only by worker, which closes it so exchange
  // sees end of file.
  unique_fd mine, theirs;
  std::string request;
  std::thread worker;

  explicit fake_peer(std::string reply) {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    mine = unique_fd(sv[0]);
    theirs = unique_fd(sv[1]);
    // The read loop ends only when the request side shuts down its writing, so exchange must
    // half-close after sending or this thread never answers.
    worker = std::thread([this, reply = std::move(reply)] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(theirs.fd, buf, sizeof buf)) > 0) request.append(buf, size_t(n));
      size_t done = 0;
      while (done < reply.size()) {
        n = ::write(theirs.fd, reply.data() + done, reply.size() - done);
        if (n <= 0) break;
        done += size_t(n);
      }
      theirs.reset();
    });
  }
  // Joins only if the test has not already done so, so a failed ASSERT still leaves no running
  // thread.
  ~fake_peer() {
    if (worker.joinable()) worker.join();
  }
};

TEST(Exchange, RequestEndsAtHalfCloseAndReplyIsReadToTheEnd) {
  const std::string big_reply = [] {
    std::string s;
    for (int i = 0; s.size() < 70000; ++i) s += "line " + std::to_string(i) + "\n";
    return s;
  }();
  // Replies on either side of 1024 bytes, one with an embedded NUL and one over 64 KiB check that
  // reading goes on to end of file in any number of chunks.
  const std::string replies[] = {"", "pong\n", std::string(1023, 'x'), std::string(1024, 'y'),
                                 std::string("nul\0inside", 10), big_reply};
  for (const auto& reply : replies) {
    fake_peer peer(reply);
    // Starting from "stale" shows that exchange replaces the string rather than appending to it.
    std::string got = "stale";
    ASSERT_EQ(exchange(peer.mine.fd, "status web", got), 0);
    // The worker fills request, so it must finish before the request is compared.
    peer.worker.join();
    EXPECT_EQ(peer.request, "status web");
    EXPECT_EQ(got, reply) << "reply of " << reply.size() << " bytes";
  }
}

TEST(Exchange, PeerGoneFailsWithoutSignal) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  unique_fd mine(sv[0]);
  ::close(sv[1]);
  std::string reply;
  EXPECT_EQ(exchange(mine.fd, "ping", reply), -1);  // SIGPIPE would end the test run
}

TEST(SockConnect, PathsThatCannotBeAddressed) {
  unique_fd fd;
  // sun_path holds 108 bytes with the terminator, so 108 characters are refused with ENAMETOOLONG,
  // while 107 still fit and fail only because no socket exists.
  EXPECT_EQ(sock_connect(std::string(108, 'a'), fd), ENAMETOOLONG);
  EXPECT_EQ(sock_connect("/" + std::string(106, 'a'), fd), ENOENT);  // fits exactly
  EXPECT_EQ(sock_connect("", fd), ENOENT);
  // After every failed connect, fd is left without a descriptor.
  EXPECT_FALSE(fd.valid());
}

TEST(Ask, ConnectFailureIsReportedAsConnecting) {
  std::string reply;
  ask_error err;
  // A failure during connecting sets err.connecting and keeps the errno, here ENOENT for the
  // missing path.
  EXPECT_EQ(ask("/nonexistent/obrin.sock", "ping", reply, err), -1);
  EXPECT_TRUE(err.connecting);
  EXPECT_EQ(err.errnum, ENOENT);
}

}  // namespace
