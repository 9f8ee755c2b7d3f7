/*
 * Asks a yes/no question on stdout and reads one line from stdin; noconfirm, end of input or a
 * blank answer give def, and only a leading y or Y means yes.
 */
#include <cstdio>

#include "config/conf.h"
#include "core/text.h"

int ask(const std::string& question, int def) {
  if (CF.noconfirm) return def;
  std::printf(":: %s [%s] ", question.c_str(), def ? "Y/n" : "y/N");
  std::fflush(stdout);
  char line[32];
  if (!std::fgets(line, sizeof line, stdin)) return def;
  std::string answer = line;
  strip_space(answer);
  if (answer.empty()) return def;
  return answer[0] == 'y' || answer[0] == 'Y' ? 1 : 0;
}
