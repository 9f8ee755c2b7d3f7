// The shell command line built from a configured XferCommand.
#include "integrity/fetch.h"

std::string shell_quote(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::string xfer_command(const std::string& tmpl, const std::string& url,
                         const std::string& part) {
  std::string text = tmpl + " >/dev/null 2>&1";
  if (text.find("%u") == std::string::npos && text.find("%o") == std::string::npos)
    return text + " " + shell_quote(url) + " " + shell_quote(part);
  // The whole command is built: a command cut off at some length could run
  // with a partial path or without its redirections.
  std::string cmd;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'u') {
      cmd += shell_quote(url);
      i++;
    } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'o') {
      cmd += shell_quote(part);
      i++;
    } else {
      cmd += text[i];
    }
  }
  return cmd;
}
