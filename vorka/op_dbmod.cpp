#include <cstdio>
#include "vorka/ops.h"

int op_dbmod() {
  std::fprintf(stderr, "error: operation -D is not available yet\n");
  return 1;
}
