/*
 * Tests how obrinctl sorts command words into kinds, builds the request text and turns the
 * daemon's reply into output, an error message and an exit status. reply_is gives 1 only when the
 * reply starts with every byte of the word, case-sensitively. Control commands succeed on a reply
 * beginning with "ok". Otherwise they report the reply's first line. status prints what follows
 * "state " and reports the whole reply otherwise. Queries, power commands and ping give status 1
 * unless the reply starts with the expected word.
 */
#include "obrinctl/reply.h"

#include <gtest/gtest.h>

#include "obrinctl/ask.h"

namespace {

TEST(ReplyIs, PrefixOfTheWholeWord) {
  EXPECT_EQ(reply_is("ok", "ok"), 1);
  EXPECT_EQ(reply_is("ok then\n", "ok"), 1);
  EXPECT_EQ(reply_is("o", "ok"), 0);
  EXPECT_EQ(reply_is("", "ok"), 0);
  EXPECT_EQ(reply_is(" ok", "ok"), 0);
  EXPECT_EQ(reply_is("OK", "ok"), 0);
  // The newline is part of the word, so a reply without it does not match.
  EXPECT_EQ(reply_is("pong", "pong\n"), 0);
  EXPECT_EQ(reply_is("state", "state "), 0);
}

TEST(CommandKind, WordsAndRequests) {
  EXPECT_EQ(command_kind("restart"), cmd_kind::control);
  EXPECT_EQ(command_kind("is-stopped"), cmd_kind::query);
  EXPECT_EQ(command_kind("poweroff"), cmd_kind::power);
  EXPECT_EQ(command_kind("Start"), cmd_kind::unknown);
  EXPECT_EQ(command_kind(""), cmd_kind::unknown);
  // Control requests name the service, and status keeps the separating space even with no service.
  // Power and list requests send the word alone.
  EXPECT_EQ(request_text(cmd_kind::control, "stop", "web"), "stop web");
  EXPECT_EQ(request_text(cmd_kind::status, "status", ""), "status ");
  EXPECT_EQ(request_text(cmd_kind::power, "halt", "ignored"), "halt");
  EXPECT_EQ(request_text(cmd_kind::list, "list", ""), "list");
}

struct reply_case {
  const char* word;
  std::string reply;
  outcome want;
};

// Each case runs command_kind on the word, so the kind in use is the one the real lookup gives.
TEST(ReplyOutcome, OutputAndStatusPerCommand) {
  const reply_case cases[] = {
      {"start", "ok\n", {"", "", 0}},
      {"stop", "okay", {"", "", 0}},
      {"start", "failed\nline two\n", {"", "obrinctl: start web: failed\n", 1}},
      {"restart", "", {"", "obrinctl: restart web: \n", 1}},
      {"status", "state running\n", {"running\n", "", 0}},
      {"status", "state ", {"", "", 0}},
      {"status", "stateless\n", {"", "obrinctl: status web: stateless\n", 1}},
      {"status", "", {"", "obrinctl: status web: ", 1}},
      {"status", "no newline", {"", "obrinctl: status web: no newline", 1}},
      {"describe", "error: whatever", {"error: whatever", "", 0}},
      {"describe", std::string("a\0b", 3), {std::string("a\0b", 3), "", 0}},
      {"is-started", "yes\n", {"", "", 0}},
      {"is-stopped", "no\n", {"", "", 1}},
      {"is-started", "", {"", "", 1}},
      {"list", "", {"", "", 0}},
      {"halt", "ok", {"", "", 0}},
      {"reboot", "refused", {"", "", 1}},
      {"ping", "pong\n", {"pong\n", "", 0}},
      {"ping", "pong", {"pong", "", 1}},
      {"ping", "", {"", "", 1}},
  };
  for (const auto& c : cases) {
    outcome o = reply_outcome(command_kind(c.word), c.word, "web", c.reply);
    std::string what = std::string(c.word) + " <- " + ::testing::PrintToString(c.reply);
    EXPECT_EQ(o.out, c.want.out) << what;
    EXPECT_EQ(o.err, c.want.err) << what;
    EXPECT_EQ(o.status, c.want.status) << what;
  }
}

}  // namespace
