/*
 * Writes ustar archives to a stdio stream. tw_member writes a header from tw_header, then the
 * data, then zero padding up to the next 512-byte block. tw_end writes the two zero blocks that
 * follow the last member. tw_header uses one tw_block header when the name fits; otherwise it
 * splits the name into prefix and name, and failing that it writes a pax 'x' member ahead of the
 * real header. Each writer returns -1 at the first short write.
 */
#include "archive/tar_write.h"
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr size_t NAME_MAX_LEN = 100;
constexpr size_t PREFIX_MAX_LEN = 155;

// Octal digits right to left into a field of width bytes: width-1 digits
// (leading zeros), then a blank. Values of 0 or less leave zeros.
void put_octal(unsigned char* field, size_t width, int64_t value) {
  // For the 12-byte size field this writes 11 digits and a blank, so 1000 (octal 1750) becomes
  // "00000001750 ".
  size_t digits = width - 1;
  std::memset(field, '0', digits);
  field[digits] = ' ';
  uint64_t v = value > 0 ? static_cast<uint64_t>(value) : 0;
  for (size_t i = digits; i > 0 && v; i--, v >>= 3) field[i - 1] = static_cast<unsigned char>('0' + (v & 7));
}

void put_text(unsigned char* field, size_t width, std::string_view s) {
  if (!s.empty()) std::memcpy(field, s.data(), std::min(width, s.size()));
}

int write_all(FILE* fp, const void* data, size_t n) {
  return n == 0 || std::fwrite(data, 1, n, fp) == n ? 0 : -1;
}

int write_padding(FILE* fp, size_t size) {
  static const unsigned char zeros[512] = {};
  size_t rest = size % 512;
  return rest ? write_all(fp, zeros, 512 - rest) : 0;
}

// Where to cut name into prefix "/" name so that both fit; npos if nowhere.
size_t ustar_split(std::string_view name) {
  // The slash must sit at or after lo so that the part after it fits in 100 bytes: for a 150-byte
  // name, lo is 49. The first such slash gives the shortest prefix, which must be 1 to 155 bytes,
  // and the name part must not be empty.
  size_t lo = name.size() > NAME_MAX_LEN + 1 ? name.size() - NAME_MAX_LEN - 1 : 0;
  size_t slash = name.find('/', lo);
  if (slash == std::string_view::npos || slash == 0 || slash > PREFIX_MAX_LEN || slash + 1 == name.size())
    return std::string_view::npos;
  return slash;
}

// "%d path=%s\n" where the count includes its own digits.
std::string pax_path_record(std::string_view name) {
  std::string body = " path=" + std::string(name) + "\n";
  size_t len = body.size() + 1;
  while (std::to_string(len).size() + body.size() != len) len++;
  return std::to_string(len) + body;
}

int write_block(FILE* fp, const tar_block& b) { return write_all(fp, b.data(), b.size()); }

}  // namespace

tar_block tw_block(std::string_view name, std::string_view prefix, int64_t size, int64_t mtime,
                   char type) {
  tar_block b{};
  put_text(&b[0], 100, name);
  std::memcpy(&b[100], "0000644 ", 8);
  std::memcpy(&b[108], "0000000 ", 8);
  std::memcpy(&b[116], "0000000 ", 8);
  put_octal(&b[124], 12, size);
  put_octal(&b[136], 12, mtime);
  b[156] = static_cast<unsigned char>(type);
  std::memcpy(&b[257], "ustar", 6);
  std::memcpy(&b[263], "00", 2);
  put_text(&b[345], 155, prefix);
  std::memset(&b[148], ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : b) sum += c;
  char chk[8] = {};
  std::snprintf(chk, sizeof chk, "%06o", sum & 0777777);
  std::memcpy(&b[148], chk, 8);
  return b;
}

int tw_header(FILE* fp, std::string_view name, int64_t size) {
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (name.size() <= NAME_MAX_LEN) return write_block(fp, tw_block(name, {}, size, now, '0'));
  size_t cut = ustar_split(name);
  if (cut != std::string_view::npos)
    return write_block(fp, tw_block(name.substr(cut + 1), name.substr(0, cut), size, now, '0'));
  std::string rec = pax_path_record(name);
  // A name without a slash makes rfind give npos, and npos + 1 wraps to 0, so the whole name is
  // used.
  std::string pax_name = "PaxHeader/" + std::string(name.substr(name.rfind('/') + 1));
  if (write_block(fp, tw_block(pax_name, {}, static_cast<int64_t>(rec.size()), now, 'x')) ||
      write_all(fp, rec.data(), rec.size()) || write_padding(fp, rec.size()))
    return -1;
  return write_block(fp, tw_block(name, {}, size, now, '0'));
}

int tw_member(FILE* fp, std::string_view name, std::string_view data) {
  if (tw_header(fp, name, static_cast<int64_t>(data.size()))) return -1;
  if (write_all(fp, data.data(), data.size())) return -1;
  return write_padding(fp, data.size());
}

int tw_end(FILE* fp) {
  static const unsigned char zeros[1024] = {};
  return write_all(fp, zeros, sizeof zeros);
}
