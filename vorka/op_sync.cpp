#include <cstdio>
#include "vorka/ops.h"

int op_sync() {
  std::fprintf(stderr, "error: operation -S is not available yet\n");
  return 1;
}
