#include <cstdio>
#include "vorka/ops.h"

int op_deps() {
  std::fprintf(stderr, "error: operation -T is not available yet\n");
  return 1;
}
