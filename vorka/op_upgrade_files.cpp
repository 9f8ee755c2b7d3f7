#include <cstdio>
#include "vorka/ops.h"

int op_upgrade_files() {
  std::fprintf(stderr, "error: operation -U is not available yet\n");
  return 1;
}
