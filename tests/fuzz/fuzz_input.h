// Helpers shared by the fuzz targets: views of the raw input and checks of
// properties that must hold for every input.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

inline std::string_view fuzz_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The first line (without its newline) and everything after it.
inline std::pair<std::string_view, std::string_view> fuzz_split_line(std::string_view in) {
  size_t nl = in.find('\n');
  if (nl == std::string_view::npos) return {in, {}};
  return {in.substr(0, nl), in.substr(nl + 1)};
}

// A broken property is a finding like a crash: report it and abort so that
// libFuzzer keeps the input.
#define FUZZ_REQUIRE(cond)                                              \
  do {                                                                  \
    if (!(cond)) {                                                      \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                     \
    }                                                                   \
  } while (0)
