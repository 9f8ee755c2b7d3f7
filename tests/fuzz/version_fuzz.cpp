// Version order and dependency expressions. Input: two lines, a and b.
#include <string>

#include "core/version.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [a, b] = fuzz_split_line(fuzz_text(data, size));
  int ab = vercmp(a, b);
  FUZZ_REQUIRE(ab >= -1 && ab <= 1);
  FUZZ_REQUIRE(ab == -vercmp(b, a));
  FUZZ_REQUIRE(vercmp(a, a) == 0);
  FUZZ_REQUIRE(vercmp(b, std::string(b)) == 0);

  // a as a dependency expression, b as a candidate version.
  dep d = parse_dep(a);
  FUZZ_REQUIRE(d.op >= DEP_ANY && d.op <= DEP_LT);
  FUZZ_REQUIRE(d.name.size() + d.version.size() <= a.size());
  if (d.op == DEP_ANY) FUZZ_REQUIRE(d.version.empty());
  int m = dep_match(a, d.name, b);
  FUZZ_REQUIRE(m == 0 || m == 1);
  if (!d.name.empty()) {
    FUZZ_REQUIRE(m == dep_op_holds(d.op, vercmp(b, d.version)));
    // The expression's own version satisfies =, >= and <=, never > or <.
    int self = dep_match(a, d.name, d.version);
    int want = d.op == DEP_GT || d.op == DEP_LT ? 0 : 1;
    FUZZ_REQUIRE(self == want);
    FUZZ_REQUIRE(dep_match(a, d.name, b, false) == (d.op == DEP_ANY ? 1 : 0));
  } else {
    FUZZ_REQUIRE(m == 0);
  }
  return 0;
}
