/*
 * Computes SHA-256 incrementally: sha_init loads the starting hash words, sha_up collects input
 * into 64-byte blocks and runs the compression function on each full one, and sha_fin feeds
 * padding and the bit length through sha_up before writing the eight hash words as hex. total
 * counts bytes fed so far and used the bytes waiting in block. sha_fin leaves the state finished,
 * so a new digest needs sha_init again. sha256_file streams a file through these in 64 KiB reads.
 */
#include "core/sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cfile.h"

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

constexpr uint32_t H0[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n is 2 to 25 in every call here, so neither shift is by 0 or 32.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t load_be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The compression function over one 64-byte block.
void sha_block(sha256_state& st, const unsigned char* blk) {
  uint32_t w[64];
  // Block words are read big-endian, then expanded to the 64-word message schedule.
  for (int i = 0; i < 16; i++) w[i] = load_be32(blk + 4 * i);
  for (int i = 16; i < 64; i++) {
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = st.h[0], b = st.h[1], c = st.h[2], d = st.h[3];
  uint32_t e = st.h[4], f = st.h[5], g = st.h[6], h = st.h[7];
  for (int i = 0; i < 64; i++) {
    uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
    uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  st.h[0] += a;
  st.h[1] += b;
  st.h[2] += c;
  st.h[3] += d;
  st.h[4] += e;
  st.h[5] += f;
  st.h[6] += g;
  st.h[7] += h;
}

}  // namespace

void sha_init(sha256_state& st) {
  std::memcpy(st.h, H0, sizeof H0);
  st.total = 0;
  st.used = 0;
}

void sha_up(sha256_state& st, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  st.total += n;
  // A partly filled block is topped up first; if the input still does not fill it, everything
  // stays buffered and nothing is hashed.
  if (st.used > 0) {
    size_t take = std::min(n, sizeof st.block - st.used);
    std::memcpy(st.block + st.used, p, take);
    st.used += take;
    p += take;
    n -= take;
    if (st.used < sizeof st.block) return;
    sha_block(st, st.block);
    st.used = 0;
  }
  // Full blocks are hashed straight from the caller's data without copying; fewer than 64 bytes
  // remain and are buffered.
  for (; n >= 64; p += 64, n -= 64) sha_block(st, p);
  std::memcpy(st.block, p, n);
  st.used = n;
}

std::string sha_fin(sha256_state& st) {
  // The bit length is taken before padding, because the padding passes through sha_up and raises
  // total.
  uint64_t bits = st.total * 8;
  unsigned char pad[72] = {0x80};
  // Padding brings used to 56 mod 64 before the 8-byte length: with used 10, padlen is 46 (0x80
  // then zeros) and 10+46+8 is one block; with used 60, padlen is 60 and 60+60+8 is two. The
  // largest case, used 56, needs 64+8, which pad[72] fits.
  size_t padlen = (st.used < 56 ? 56 : 120) - st.used;
  for (int i = 0; i < 8; i++) pad[padlen + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  sha_up(st, pad, padlen + 8);
  static const char hex[] = "0123456789abcdef";
  std::string out(64, '0');
  for (int i = 0; i < 32; i++) {
    // Each hash word is written most significant byte first: byte i comes from word i/4 shifted
    // right by 24, 16, 8 or 0.
    unsigned char byte = static_cast<unsigned char>(st.h[i / 4] >> (24 - 8 * (i % 4)));
    out[2 * i] = hex[byte >> 4];
    out[2 * i + 1] = hex[byte & 15];
  }
  return out;
}

std::optional<std::string> sha256_file(const std::string& path) {
  cfile f = cfile_open(path, "rb");
  if (!f) return std::nullopt;
  sha256_state st;
  sha_init(st);
  std::vector<unsigned char> buf(65536);
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f.get())) > 0) sha_up(st, buf.data(), n);
  // A digest of a file cut short by a read error would be wrong, not absent.
  if (std::ferror(f.get())) return std::nullopt;
  return sha_fin(st);
}
