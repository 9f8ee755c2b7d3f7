#include <cstdio>
#include "vorka/ops.h"

int op_query() {
  std::fprintf(stderr, "error: operation -Q is not available yet\n");
  return 1;
}
