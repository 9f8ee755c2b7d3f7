// obrinctl: control client of the obrin service manager.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "obrinctl/diag.h"
#include "obrinctl/run.h"

int main(int argc, char** argv) {
  install_oom_handler();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = obrinctl_run(args);
  // Output that never arrived must not pass for success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    warnbi(std::string("cannot write output: ") + std::strerror(errno ? errno : EIO));
    return status == 0 ? 1 : status;
  }
  return status;
}
