// The commands that talk to the daemon: their requests and how a reply
// turns into output and an exit status.
#pragma once
#include <string>

enum class cmd_kind {
  control,   // start, stop, restart: "ok" or the first line of an error
  status,    // "state " and the state, or an error
  describe,  // any text
  query,     // is-started, is-stopped: "yes" or not
  list,      // any text
  boot,      // enable, disable: boot links, no daemon
  power,     // halt, reboot, poweroff: "ok" or not
  ping,      // "pong\n" or not
  unknown,
};

cmd_kind command_kind(const std::string& word);

// 1 when the command needs a service argument.
int needs_service(cmd_kind kind);

// The request text: the word alone, or the word, a blank and the service.
std::string request_text(cmd_kind kind, const std::string& word, const std::string& service);

// What a reply amounts to: standard output, standard error, exit status.
struct outcome {
  std::string out;
  std::string err;
  int status = 0;
};

outcome reply_outcome(cmd_kind kind, const std::string& word, const std::string& service,
                      const std::string& reply);
