/*
 * Carries out one invocation: it parses the arguments and applies -s and -c to the settings. It
 * then either handles version, help and usage errors, edits the boot links locally, or sends one
 * request to the daemon and prints what the reply amounts to.
 */
#include "obrinctl/run.h"

#include <cstdio>
#include <cstring>

#include "obrinctl/args.h"
#include "obrinctl/ask.h"
#include "obrinctl/boot_link.h"
#include "obrinctl/diag.h"
#include "obrinctl/reply.h"
#include "obrinctl/settings.h"

namespace {

void put(std::FILE* f, const std::string& text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
}

int help(int status) {
  // The help text goes to standard output even for a usage error; only the status differs.
  std::printf("%s\n", HELP_TEXT);
  return status;
}

int run_boot(const std::string& word, const std::string& service) {
  if (!valid_service_name(service)) {
    warnbi("invalid service name '" + service + "'");
    // A bad name is a usage error (status 2), checked before anything is created.
    return 2;
  }
  std::string message;
  if (cmd_enable(SVC_DIR, service, word == "enable", message) < 0) {
    warnbi(message);
    return 1;
  }
  return 0;
}

int run_request(cmd_kind kind, const std::string& word, const std::string& service) {
  std::string reply;
  ask_error err;
  if (ask(SOCK_PATH, request_text(kind, word, service), reply, err) < 0) {
    // Only connection failures get a message here; a failed exchange gives status 1 silently.
    if (err.connecting) warnbi("cannot connect to " + SOCK_PATH + ": " + std::strerror(err.errnum));
    return 1;
  }
  outcome o = reply_outcome(kind, word, service, reply);
  put(stdout, o.out);
  put(stderr, o.err);
  return o.status;
}

}  // namespace

int obrinctl_run(const std::vector<std::string>& args) {
  invocation inv = parse_args(args);
  // The options are applied before any command word is looked at, so both paths below use them.
  if (inv.sock_path) SOCK_PATH = *inv.sock_path;
  if (inv.svc_dir) SVC_DIR = *inv.svc_dir;
  if (!inv.command) return help(2);
  const std::string& word = *inv.command;
  if (word == "-V" || word == "--version") {
    std::printf("%s\n", VERSION_LINE);
    return 0;
  }
  if (word == "-h" || word == "--help") return help(0);
  cmd_kind kind = command_kind(word);
  if (kind == cmd_kind::unknown) return help(2);
  if (needs_service(kind) && !inv.service) {
    std::fprintf(stderr, "usage: obrinctl %s <service>\n", word.c_str());
    return 2;
  }
  std::string service = inv.service.value_or("");
  if (kind == cmd_kind::boot) return run_boot(word, service);
  return run_request(kind, word, service);
}
