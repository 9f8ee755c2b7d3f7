/*
 * Splits the command line into the -s and -c values, the command word and its service.
 */
#include "obrinctl/args.h"

invocation parse_args(const std::vector<std::string>& args) {
  invocation inv;
  size_t i = 0;
  while (i + 1 < args.size() && (args[i] == "-s" || args[i] == "-c")) {
    (args[i] == "-s" ? inv.sock_path : inv.svc_dir) = args[i + 1];
    i += 2;
  }
  if (i < args.size()) inv.command = args[i];
  if (i + 1 < args.size()) inv.service = args[i + 1];
  return inv;
}
