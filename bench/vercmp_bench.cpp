// Version comparison speed: sorting the versions of a large repository
// calls vercmp about n log n times. The bound, measured in the same run, is
// the same sort with plain byte comparison.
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
  // A fixed seed and a linear congruential step make the same list on every run; the low 8 bits
  // are dropped before use.
  unsigned seed = 12345;
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1103515245 + 12345;
    unsigned r = seed >> 8;
    // About one version in seven gets an epoch of 0 to 2. Every version then has major, minor and
    // patch numbers, one of six tails, and a release of 1 to 9.
    std::string v = (r % 7 == 0 ? std::to_string(r % 3) + ":" : std::string()) +
                    std::to_string(r % 40) + "." + std::to_string((r / 40) % 100) + "." +
                    std::to_string((r / 4000) % 30) + tails[r % 6] + "-" +
                    std::to_string(r % 9 + 1);
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

template <class Less>
double timed_sort(std::vector<std::string> v, Less less, size_t* calls) {
  auto start = std::chrono::steady_clock::now();
  std::sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) {
    ++*calls;
    return less(a, b);
  });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char** argv) {
  size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  std::vector<std::string> versions = make_versions(n);
  size_t calls = 0, bound_calls = 0;
  // The byte-order sort runs first, on an identical copy, and its time is the denominator of the
  // ratio printed below.
  double bound = timed_sort(versions, [](const std::string& a, const std::string& b) { return a < b; },
                            &bound_calls);
  double secs = timed_sort(versions, [](const std::string& a, const std::string& b) {
    return vercmp(a, b) < 0;
  }, &calls);
  std::printf("vercmp: %zu versions sorted, %zu comparisons in %.3f s (%.0f ns each)\n", n, calls,
              secs, secs * 1e9 / static_cast<double>(calls));
  std::printf("vercmp: %.2fx the byte-order sort of the same list (%.3f s)\n", secs / bound, bound);
  return 0;
}
