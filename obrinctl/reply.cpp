/*
 * Maps each command word to a kind through the COMMANDS table and builds its request text. It then
 * turns the daemon's reply into output and an exit status according to that kind.
 */
#include "obrinctl/reply.h"

#include "obrinctl/ask.h"

namespace {

struct command_word {
  const char* word;
  cmd_kind kind;
};

constexpr command_word COMMANDS[] = {
    {"start", cmd_kind::control},     {"stop", cmd_kind::control},
    {"restart", cmd_kind::control},   {"status", cmd_kind::status},
    {"describe", cmd_kind::describe}, {"is-started", cmd_kind::query},
    {"is-stopped", cmd_kind::query},  {"list", cmd_kind::list},
    {"enable", cmd_kind::boot},       {"disable", cmd_kind::boot},
    {"halt", cmd_kind::power},        {"reboot", cmd_kind::power},
    {"poweroff", cmd_kind::power},    {"ping", cmd_kind::ping},
};

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// This is a linear search of COMMANDS. A word not in it, including one differing only in case, is
// unknown.
cmd_kind command_kind(const std::string& word) {
  for (const auto& c : COMMANDS)
    if (word == c.word) return c.kind;
  return cmd_kind::unknown;
}

int needs_service(cmd_kind kind) {
  switch (kind) {
    case cmd_kind::control:
    case cmd_kind::status:
    case cmd_kind::describe:
    case cmd_kind::query:
    case cmd_kind::boot:
      return 1;
    default:
      return 0;
  }
}

std::string request_text(cmd_kind kind, const std::string& word, const std::string& service) {
  return needs_service(kind) ? word + " " + service : word;
}

outcome reply_outcome(cmd_kind kind, const std::string& word, const std::string& service,
                      const std::string& reply) {
  switch (kind) {
    case cmd_kind::control:
      if (reply_is(reply, "ok")) return {};
      // Only the first line of the reply is shown. For example, start foo with the reply "no such
      // service\nmore" gives "obrinctl: start foo: no such service".
      return {"", "obrinctl: " + word + " " + service + ": " + first_line(reply) + "\n", 1};
    case cmd_kind::status:
      // The 6 characters of "state " are dropped, so "state running\n" prints "running\n".
      if (reply_is(reply, "state ")) return {reply.substr(6), "", 0};
      return {"", "obrinctl: status " + service + ": " + reply, 1};
    case cmd_kind::describe:
    case cmd_kind::list:
      return {reply, "", 0};
    case cmd_kind::query:
      // These print nothing; only the start of the reply decides the status.
      return {"", "", reply_is(reply, "yes") ? 0 : 1};
    case cmd_kind::power:
      return {"", "", reply_is(reply, "ok") ? 0 : 1};
    case cmd_kind::ping:
      return {reply, "", reply_is(reply, "pong\n") ? 0 : 1};
    default:
      return {"", "", 1};
  }
}
