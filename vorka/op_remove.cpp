#include <cstdio>
#include "vorka/ops.h"

int op_remove() {
  std::fprintf(stderr, "error: operation -R is not available yet\n");
  return 1;
}
