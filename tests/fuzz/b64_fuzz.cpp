// Base64 decoding of signatures: any bytes decode, and what an encoder
// makes of random bytes decodes back to them.
#include <string>

#include "core/text.h"
#include "fuzz_input.h"

namespace {

// Standard base64 with padding: each 3 bytes become four 6-bit indexes taken from bit 18 down. A
// 1-byte tail gives two characters and "==", a 2-byte tail three characters and "=". For example,
// "h" (0x68) gives v = 0x680000, which encodes as "aA==".
std::string b64encode(std::string_view in) {
  static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(in[i]) << 16 | static_cast<uint8_t>(in[i + 1]) << 8 |
                 static_cast<uint8_t>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += abc[(v >> s) & 63];
  }
  size_t rest = in.size() - i;
  if (rest > 0) {
    uint32_t v = static_cast<uint8_t>(in[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(in[i + 1]) << 8;
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += rest == 2 ? abc[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

// Each 4 input characters decode to at most 3 bytes. The +2 covers a leftover group, for example 3
// characters giving 2 bytes, while the integer division 3*3/4 gives 2. The input is arbitrary
// bytes, and encoding then decoding must restore it exactly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in = fuzz_text(data, size);
  std::string out = b64decode(in);
  FUZZ_REQUIRE(out.size() <= in.size() * 3 / 4 + 2);
  FUZZ_REQUIRE(b64decode(b64encode(in)) == in);
  return 0;
}
