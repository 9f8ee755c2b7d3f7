#include <cstdio>
#include "vorka/ops.h"

int op_files() {
  std::fprintf(stderr, "error: operation -F is not available yet\n");
  return 1;
}
