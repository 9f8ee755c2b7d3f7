#include <cstdio>

int main() {
  std::fprintf(stderr, "usage: ferlin\n");
  return 2;
}
