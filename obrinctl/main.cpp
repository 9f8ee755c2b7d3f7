#include <cstdio>

int main() {
  std::fprintf(stderr, "usage: obrinctl\n");
  return 2;
}
