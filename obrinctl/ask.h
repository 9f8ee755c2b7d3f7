// One request per connection to the service manager daemon: the request is
// written in full, the sending side is shut down, and the reply is read until
// the daemon closes the connection.
#pragma once
#include <string>

#include "obrinctl/unique_fd.h"

// Longest socket path that fits the address field with its terminating NUL.
inline constexpr size_t SOCK_PATH_MAX = 107;

// Why an exchange failed; `errnum` is the system error number.
struct ask_error {
  bool connecting = false;  // the socket could not be created or connected
  int errnum = 0;
};

// Connects a UNIX stream socket to `path` into `out`. Returns 0, or the
// error number: a path longer than SOCK_PATH_MAX bytes is refused with
// ENAMETOOLONG rather than cut to a different path, an empty one with ENOENT.
int sock_connect(const std::string& path, unique_fd& out);

// Sends `request` on the connected socket `fd`, shuts down the sending
// direction and reads the reply to end of file into `reply` (a read error
// ends the reply like end of file). Returns 0, or -1 when sending or the
// shutdown failed (also when the peer has already closed; no SIGPIPE).
int exchange(int fd, const std::string& request, std::string& reply);

// Connects to `sock_path` and exchanges one request. Returns 0 with the reply,
// or -1 with `err` filled in.
int ask(const std::string& sock_path, const std::string& request, std::string& reply,
        ask_error& err);

// 1 when `reply` begins with the whole of `word`, else 0.
int reply_is(const std::string& reply, const std::string& word);
