// The command line: front options, the command word and its service.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct invocation {
  std::optional<std::string> sock_path;  // from -s
  std::optional<std::string> svc_dir;    // from -c
  std::optional<std::string> command;    // none with no arguments or only options
  std::optional<std::string> service;    // the argument after the command word
};

// Reads `args` (without the program name). While the next argument is exactly
// "-s" or "-c" and another one follows, that one is taken as the option's
// value (the last of each wins). The next argument is the command word, the
// one after it the service; further arguments are ignored.
invocation parse_args(const std::vector<std::string>& args);
