/*
 * Decodes Base64 by shifting six bits per alphabet character into an accumulator and emitting
 * three bytes for every four characters; padding and all other bytes are skipped.
 */
#include "core/text.h"

namespace {

int b64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string b64decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 4);
  uint32_t acc = 0;
  int count = 0;
  for (unsigned char c : text) {
    int v = b64_value(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>(acc >> 16);
      out += static_cast<char>(acc >> 8);
      out += static_cast<char>(acc);
      acc = 0;
      count = 0;
    }
  }
  // Leftovers: two characters hold 12 bits, giving one byte (acc >> 4); three hold 18 bits, giving
  // two bytes (acc >> 10, acc >> 2); a lone character yields nothing.
  if (count == 2) {
    out += static_cast<char>(acc >> 4);
  } else if (count == 3) {
    out += static_cast<char>(acc >> 10);
    out += static_cast<char>(acc >> 2);
  }
  return out;
}
