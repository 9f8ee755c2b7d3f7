// Version comparison speed: sorting the versions of a large repository
// calls vercmp about n log n times.
// Usage: vercmp_bench [count]   (default 200000 versions)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/version.h"

namespace {

std::vector<std::string> make_versions(size_t n) {
  static const char* const tails[] = {"", "rc1", ".a", "+git20240101", "alpha", "_p3"};
  std::vector<std::string> out;
  out.reserve(n);
  unsigned seed = 12345;
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1103515245 + 12345;
    unsigned r = seed >> 8;
    std::string v = (r % 7 == 0 ? std::to_string(r % 3) + ":" : std::string()) +
                    std::to_string(r % 40) + "." + std::to_string((r / 40) % 100) + "." +
                    std::to_string((r / 4000) % 30) + tails[r % 6] + "-" +
                    std::to_string(r % 9 + 1);
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  std::vector<std::string> versions = make_versions(n);
  size_t calls = 0;
  auto start = std::chrono::steady_clock::now();
  std::sort(versions.begin(), versions.end(), [&](const std::string& a, const std::string& b) {
    calls++;
    return vercmp(a, b) < 0;
  });
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu versions sorted: %zu comparisons in %.3f s (%.0f ns each)\n", n, calls, secs,
              secs * 1e9 / static_cast<double>(calls));
  return 0;
}
