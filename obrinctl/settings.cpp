/*
 * Default daemon socket and service directory, changed by -s and -c.
 */
#include "obrinctl/settings.h"

std::string SOCK_PATH = "/run/obrinctl.sock";
std::string SVC_DIR = "/etc/obrin.d";
