// The fixed help text and version line of vorka.
#pragma once
#include <cstdio>

// Writes the help text, byte for byte, to out.
void print_help(std::FILE* out);
// Writes "vorka v<version>" and a newline to standard output.
void print_version();
