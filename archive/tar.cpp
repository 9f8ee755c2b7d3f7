#include "archive/tar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr int64_t BLOCK = 512;
constexpr size_t CHUNK = 65536;

// Extension state carried from 'x', 'L' and 'K' headers to the next member.
struct pax_set {
  bool seen = false;
  bool has_path = false, has_linkpath = false;
  std::string path, linkpath;
  int64_t mtime = 0;
  std::vector<tar_xattr> xattrs;
};

struct pending {
  pax_set pax;
  bool has_long_name = false, has_long_link = false;
  std::string long_name, long_link;
};

int64_t padding(int64_t size) { return (BLOCK - size % BLOCK) % BLOCK; }

// Discards n bytes: false when the data ends first.
bool skip_exact(FILE* fp, int64_t n) {
  static char buf[CHUNK];
  while (n > 0) {
    size_t want = static_cast<size_t>(std::min<int64_t>(n, CHUNK));
    size_t got = fread(buf, 1, want, fp);
    n -= static_cast<int64_t>(got);
    if (got < want) return false;
  }
  return true;
}

// Base-256 when the high bit of the first byte is set, else octal text in
// which blanks are skipped and NUL or any other byte ends the number.
uint64_t tar_num(const unsigned char* f, size_t width) {
  uint64_t v = 0;
  if (f[0] & 0x80) {
    v = f[0] & 0x7f;
    for (size_t i = 1; i < width; i++) v = (v << 8) + f[i];
    return v;
  }
  for (size_t i = 0; i < width; i++) {
    if (f[i] == ' ') continue;
    if (f[i] < '0' || f[i] > '7') break;
    v = v * 8 + (f[i] - '0');
  }
  return v;
}

std::string text_field(const unsigned char* h, size_t off, size_t width) {
  const char* s = reinterpret_cast<const char*>(h + off);
  return std::string(s, strnlen(s, width));
}

// One "<len> <key>=<value>\n" record's key and value.
void pax_record(std::string_view rec, pax_set& pax) {
  size_t sp = rec.find(' ');
  size_t eq = rec.find('=');
  if (sp == std::string_view::npos || eq == std::string_view::npos || eq < sp) return;
  std::string_view key = rec.substr(sp + 1, eq - sp - 1);
  std::string_view raw = rec.substr(eq + 1);
  std::string_view value = raw.substr(0, raw.find('\0'));
  if (key == "path") {
    pax.path = value;
    pax.has_path = true;
  } else if (key == "linkpath") {
    pax.linkpath = value;
    pax.has_linkpath = true;
  } else if (key == "mtime") {
    pax.mtime = std::strtoll(std::string(value).c_str(), nullptr, 10);
  } else if (key.starts_with("SCHILY.xattr.")) {
    // Attribute values are binary (capabilities, ACLs): the record length,
    // not the first NUL byte, says where they end.
    pax.xattrs.push_back({std::string(key.substr(13)), std::string(raw)});
  }
}

void pax_parse(std::string_view d, pax_set& pax) {
  size_t pos = 0;
  for (;;) {
    while (pos < d.size() && d[pos] == ' ') pos++;
    if (pos >= d.size()) return;
    size_t end = std::min({d.find(' ', pos), pos + 20, d.size()});
    long long n = std::strtoll(std::string(d.substr(pos, end - pos)).c_str(), nullptr, 10);
    if (n <= 0 || static_cast<unsigned long long>(n) > d.size() - pos) return;
    pax_record(d.substr(pos, static_cast<size_t>(n) - 1), pax);  // without the newline
    pos += static_cast<size_t>(n);
  }
}

// Reads an extension header's data and its padding.
bool read_ext(FILE* fp, int64_t size, std::string& out) {
  out.clear();
  return tar_read_all(fp, size, out) == 0 && skip_exact(fp, padding(size));
}

bool read_block(FILE* fp, unsigned char* h, tar_end* end) {
  size_t got = fread(h, 1, BLOCK, fp);
  if (got == BLOCK) return true;
  *end = got == 0 && !ferror(fp) ? TAR_END_EOF : TAR_END_TRUNCATED;
  return false;
}

uint8_t map_type(unsigned char flag) {
  if (flag == '\0' || flag == '0') return TAR_REG;
  if (flag == '1') return TAR_HARDLINK;
  if (flag == '2') return TAR_SYMLINK;
  if (flag == '5') return TAR_DIR;
  return flag;
}

bool delivered(unsigned char flag) { return flag == '\0' || std::strchr("0125", flag); }

tar_entry decode(const unsigned char* h) {
  tar_entry e;
  e.mode = static_cast<uint32_t>(tar_num(h + 100, 8) & 07777);
  e.uid = static_cast<uint32_t>(tar_num(h + 108, 8));
  e.gid = static_cast<uint32_t>(tar_num(h + 116, 8));
  e.size = static_cast<int64_t>(tar_num(h + 124, 12));
  e.mtime = static_cast<int64_t>(tar_num(h + 136, 12));
  e.type = map_type(h[156]);
  e.path = text_field(h, 0, 100);
  std::string prefix = text_field(h, 345, 155);
  // Only the POSIX magic has a prefix field; GNU headers keep other data there.
  if (!prefix.empty() && std::memcmp(h + 257, "ustar\0", 6) == 0) e.path = prefix + "/" + e.path;
  e.linkname = text_field(h, 157, 100);
  return e;
}

// Applies and clears what extension headers said about this member; a GNU
// long name wins over a pax path.
void apply_pending(tar_entry& e, pending& pend) {
  pax_set& pax = pend.pax;
  if (pax.seen) {
    if (pax.has_path) e.path = pax.path;
    if (pax.has_linkpath) e.linkname = pax.linkpath;
    if (pax.mtime != 0) e.mtime = pax.mtime;
    e.xattrs = std::move(pax.xattrs);
  }
  if (pend.has_long_name) e.path = pend.long_name;
  if (pend.has_long_link) e.linkname = pend.long_link;
  pend = pending{};
}

// Handles an extension header: false when its data is cut short.
bool take_extension(FILE* fp, unsigned char flag, int64_t size, pending& pend) {
  std::string data;
  if (!read_ext(fp, size, data)) return false;
  if (flag == 'L' || flag == 'K') {
    data.resize(strnlen(data.c_str(), data.size()));
    (flag == 'L' ? pend.long_name : pend.long_link) = std::move(data);
    (flag == 'L' ? pend.has_long_name : pend.has_long_link) = true;
  } else if (flag == 'x') {
    pax_parse(data, pend.pax);
    pend.pax.seen = true;
  }
  return true;
}

bool is_extension(unsigned char flag) { return std::strchr("LKxg", flag) && flag != '\0'; }

// Delivers one member and consumes what follows its header: false, with
// *end set, when the walk stops here.
bool member(FILE* fp, const tar_cb& cb, unsigned char flag, const tar_entry& e, tar_end* end) {
  *end = TAR_END_TRUNCATED;
  if (!delivered(flag)) return skip_exact(fp, e.size) && skip_exact(fp, padding(e.size));
  if (cb(e, fp) != 0) {
    *end = TAR_END_STOPPED;
    return false;
  }
  if (e.type != TAR_REG || e.size == 0) return true;
  // A callback that met the end of data leaves the stream at EOF.
  return !feof(fp) && skip_exact(fp, padding(e.size));
}

tar_end walk(FILE* fp, const tar_cb& cb) {
  unsigned char h[BLOCK];
  pending pend;
  tar_end end = TAR_END_EOF;
  for (;;) {
    if (!read_block(fp, h, &end)) return end;
    if (h[0] == 0 && h[1] == 0) return TAR_END_ZERO_BLOCK;
    if (std::memcmp(h + 257, "ustar", 5) != 0) return TAR_END_BAD_HEADER;
    tar_entry e = decode(h);
    if (e.size < 0) return TAR_END_BAD_HEADER;  // a base-256 size beyond 63 bits
    unsigned char flag = h[156];
    if (is_extension(flag)) {
      if (!take_extension(fp, flag, e.size, pend)) return TAR_END_TRUNCATED;
      continue;
    }
    apply_pending(e, pend);
    if (!member(fp, cb, flag, e, &end)) return end;
  }
}

}  // namespace

int tar_stream(FILE* fp, const tar_cb& cb, tar_end* end) {
  tar_end how = walk(fp, cb);
  if (end) *end = how;
  return how == TAR_END_STOPPED ? 1 : 0;
}

long tar_read(FILE* fp, void* buf, size_t n) {
  if (n == 0) return 0;
  return fread(buf, 1, n, fp) == n ? static_cast<long>(n) : -1;
}

int tar_read_all(FILE* fp, int64_t size, std::string& out) {
  // Grows with the data actually read, so a lying size field costs no more
  // memory than the archive really holds.
  while (size > 0) {
    size_t want = static_cast<size_t>(std::min<int64_t>(size, CHUNK));
    size_t old = out.size();
    out.resize(old + want);
    if (fread(out.data() + old, 1, want, fp) != want) return -1;
    size -= static_cast<int64_t>(want);
  }
  return 0;
}

void tar_skip(FILE* fp, int64_t n) { skip_exact(fp, n); }
