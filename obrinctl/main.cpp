// obrinctl: control client of the obrin service manager.
#include <cstdio>
#include <string>
#include <vector>

#include "obrinctl/diag.h"
#include "obrinctl/run.h"

int main(int argc, char** argv) {
  install_oom_handler();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = obrinctl_run(args);
  if (std::fflush(stdout) != 0) return status == 0 ? 1 : status;
  return status;
}
