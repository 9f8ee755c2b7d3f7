// SHA-256 over whole files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct sha256_state {
  uint32_t h[8];
  uint64_t total = 0;
  unsigned char block[64];
  size_t used = 0;
};
void sha_init(sha256_state& st);
void sha_up(sha256_state& st, const void* data, size_t n);
// Finishes and returns 64 lower-case hex digits.
std::string sha_fin(sha256_state& st);
// 64 lower-case hex digits, or nullopt if the file cannot be opened.
std::optional<std::string> sha256_file(const std::string& path);
