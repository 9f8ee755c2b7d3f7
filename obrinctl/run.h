// The whole client: reads the command line, runs one command, and gives the
// exit status (0 success, 1 failure, 2 usage error).
#pragma once
#include <string>
#include <vector>

inline constexpr const char* VERSION_LINE = "obrinctl v0.1.0";
inline constexpr const char* HELP_TEXT =
    "obrinctl v0.1.0\n"
    "usage: obrinctl [-s socket] [-c service-dir] command [args]\n"
    "  start|stop|restart <service>\n"
    "  status|describe|is-started|is-stopped <service>\n"
    "  list\n"
    "  enable|disable <service>     boot autostart via boot.d\n"
    "  halt|reboot|poweroff\n"
    "  ping";

// `args` without the program name. Sets SOCK_PATH and SVC_DIR from the
// front options and writes to standard output and standard error.
int obrinctl_run(const std::vector<std::string>& args);
