/*
 * Installs the out-of-memory handler, then hands the whole run to ferlin_run.
 */
#include "core/diag.h"
#include "ferlin/ferlin.h"

int main(int argc, char** argv) {
  install_oom_handler();
  return ferlin_run(argc, argv);
}
