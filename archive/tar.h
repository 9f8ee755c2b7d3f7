// Forward-only tar reader (ustar, GNU long names, pax records).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

enum { TAR_REG = 0, TAR_HARDLINK = 1, TAR_SYMLINK = 2, TAR_DIR = 5 };

struct tar_xattr {
  std::string name;   // without the "SCHILY.xattr." prefix
  std::string value;  // value bytes (len == value.size())
};

struct tar_entry {
  std::string path;
  std::string linkname;  // empty: none
  uint32_t mode = 0;     // & 07777
  int64_t size = 0;
  int64_t mtime = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint8_t type = 0;
  std::vector<tar_xattr> xattrs;
};

// Per-entry callback: 0 to go on, anything else stops the walk. For a
// regular file it must consume exactly size bytes (tar_read / tar_skip).
using tar_cb = std::function<int(const tar_entry&, FILE*)>;

// How a walk ended, for callers that must tell a damaged archive apart.
enum tar_end {
  TAR_END_ZERO_BLOCK,  // end-of-archive block reached
  TAR_END_EOF,         // data ended cleanly at a header boundary
  TAR_END_TRUNCATED,   // data ended inside a header, member or extension
  TAR_END_BAD_HEADER,  // a block that is not a ustar header
  TAR_END_STOPPED,     // the callback stopped the walk
};

// Walks the stream: 1 when a callback stopped it, else 0. end, if given,
// says how the walk ended.
int tar_stream(FILE* fp, const tar_cb& cb, tar_end* end = nullptr);
// Reads exactly n bytes of the current member: n, or -1 when data ends.
long tar_read(FILE* fp, void* buf, size_t n);
// Appends a whole member of size bytes to out, growing it only as data
// arrives: 0, or -1 when the data ends first.
int tar_read_all(FILE* fp, int64_t size, std::string& out);
// Discards n bytes (quietly stops at end of data).
void tar_skip(FILE* fp, int64_t n);
int tar_mkdir(const std::string& path, mode_t mode);
void tar_apply_xattrs(const std::string& path, const std::vector<tar_xattr>& xattrs);
void tar_set_time(const std::string& path, int64_t mtime, int follow);
