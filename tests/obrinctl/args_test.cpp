/*
 * Checks how parse_args splits a command line into socket path, service directory, command and
 * service. Only "-s" and "-c" before the command take a value, and the last repeated "-s" wins. A
 * trailing option with no value becomes the command, and any other dash word, such as "-S", is
 * taken as a command too. After the command, the next word is the service whatever it looks like,
 * and later words are dropped. Empty strings are kept as values.
 */
#include "obrinctl/args.h"

#include <gtest/gtest.h>

namespace {

using sv = std::vector<std::string>;
using opt = std::optional<std::string>;

struct args_case {
  sv args;
  opt sock, dir, command, service;
};

TEST(ParseArgs, FrontOptionsCommandAndService) {
  const args_case cases[] = {
      {{}, {}, {}, {}, {}},
      {{"ping"}, {}, {}, "ping", {}},
      {{"start", "web", "extra"}, {}, {}, "start", "web"},
      {{"-s", "/x.sock", "-c", "/svc", "list"}, "/x.sock", "/svc", "list", {}},
      {{"-s", "a", "-s", "b", "ping"}, "b", {}, "ping", {}},
      {{"-s", "a"}, "a", {}, {}, {}},
      {{"-s"}, {}, {}, "-s", {}},
      {{"-c", "/svc", "-s"}, {}, "/svc", "-s", {}},
      {{"status", "-V"}, {}, {}, "status", "-V"},
      {{"start", "-s", "x"}, {}, {}, "start", "-s"},
      {{"-S", "x", "ping"}, {}, {}, "-S", "x"},
      {{"-s", "", "start", ""}, "", {}, "start", ""},
  };
  for (const auto& c : cases) {
    invocation inv = parse_args(c.args);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(inv.sock_path, c.sock) << what;
    EXPECT_EQ(inv.svc_dir, c.dir) << what;
    EXPECT_EQ(inv.command, c.command) << what;
    EXPECT_EQ(inv.service, c.service) << what;
  }
}

}  // namespace
