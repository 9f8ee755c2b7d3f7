/*
 * Installs the out-of-memory handler before anything else, then returns vorka_main's status as the
 * exit code.
 */
#include "core/diag.h"
#include "vorka/entry.h"

int main(int argc, char** argv) {
  install_oom_handler();
  return vorka_main(argc, argv);
}
