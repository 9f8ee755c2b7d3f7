// obrinctl: what any reply from the daemon turns into, for every command.
#include <string>

#include "fuzz_input.h"
#include "obrinctl/reply.h"

// Every command word, including the unknown "bogus", is paired with the same reply. A service name
// is passed only where needs_service() asks for one. Requests must stay on a single line, and any
// reply must give status 0 or 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reply(fuzz_text(data, size));
  for (const char* word : {"start", "stop", "restart", "status", "describe", "is-started",
                           "is-stopped", "list", "enable", "halt", "ping", "bogus"}) {
    cmd_kind kind = command_kind(word);
    std::string service = needs_service(kind) ? "svc" : "";
    std::string request = request_text(kind, word, service);
    FUZZ_REQUIRE(request.find('\n') == std::string::npos);
    outcome o = reply_outcome(kind, word, service, reply);
    FUZZ_REQUIRE(o.status == 0 || o.status == 1);
  }
  return 0;
}
