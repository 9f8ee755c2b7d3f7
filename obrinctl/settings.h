// Process-wide settings, changed only by the front options -s and -c.
#pragma once
#include <string>

// Path of the daemon's control socket.
extern std::string SOCK_PATH;
// The service directory; boot autostart links live in its "boot.d".
extern std::string SVC_DIR;
