// Building tar archives for tests: real tools (GNU tar, bsdtar, zstd,
// gzip) run in temporary directories, and hand-made header blocks for the
// cases that no tool writes.
#pragma once
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "archive/tar.h"
#include "lib/tempdir.h"

// Tests name only the header fields they care about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Runs argv in dir (stdin and stdout from/to /dev/null): its exit status.
inline int run_tool(const std::vector<std::string>& argv, const std::string& dir = "") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline void put_file(const std::string& path, const std::string& data, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << data;
  chmod(path.c_str(), mode);
}

inline std::string get_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates the tree under dir: a path ending in "/" is a directory, a value
// starting with "->" a symbolic link, anything else a file with that text.
inline void make_tree(const std::string& dir, const std::map<std::string, std::string>& tree) {
  for (const auto& [rel, content] : tree) {
    std::string path = dir + "/" + rel;
    std::string parent = path.substr(0, path.find_last_of('/', path.size() - 2));
    run_tool({"mkdir", "-p", parent});
    if (rel.back() == '/')
      run_tool({"mkdir", "-p", path});
    else if (content.rfind("->", 0) == 0)
      (void)!symlink(content.substr(2).c_str(), path.c_str());
    else
      put_file(path, content);
  }
}

// One 512-byte header. magic "posix" writes "ustar\0" "00", "gnu" writes
// "ustar  \0"; numbers are octal unless a raw field is given.
struct hdr {
  std::string name;
  char type = '0';
  int64_t size = 0;
  unsigned mode = 0644;
  int64_t mtime = 1700000000;
  std::string linkname;
  std::string prefix;
  std::string magic = "posix";
  std::string raw_size;  // 12 bytes placed as-is in the size field
};

inline void octal(char* field, size_t width, uint64_t v) {
  snprintf(field, width, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(v));
}

inline std::string header(const hdr& h) {
  char b[512] = {};
  memcpy(b, h.name.data(), std::min<size_t>(h.name.size(), 100));
  octal(b + 100, 8, h.mode);
  octal(b + 108, 8, 1000);
  octal(b + 116, 8, 1000);
  if (h.raw_size.empty())
    octal(b + 124, 12, static_cast<uint64_t>(h.size));
  else
    memcpy(b + 124, h.raw_size.data(), 12);
  octal(b + 136, 12, static_cast<uint64_t>(h.mtime));
  b[156] = h.type;
  memcpy(b + 157, h.linkname.data(), std::min<size_t>(h.linkname.size(), 100));
  memcpy(b + 257, h.magic == "gnu" ? "ustar  " : "ustar\0" "00", 8);
  memcpy(b + 345, h.prefix.data(), std::min<size_t>(h.prefix.size(), 155));
  memset(b + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : b) sum += c;
  snprintf(b + 148, 8, "%06o", sum);
  return std::string(b, 512);
}

inline std::string pad(std::string data) {
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

// A member: header (size taken from data unless h.size says otherwise) and
// padded data.
inline std::string member(hdr h, const std::string& data = "") {
  if (h.size == 0 && h.raw_size.empty()) h.size = static_cast<int64_t>(data.size());
  return header(h) + pad(data);
}

// One pax record "<len> key=value\n", its length counting itself.
inline std::string pax_rec(const std::string& key, const std::string& value) {
  size_t body = key.size() + value.size() + 3;  // ' ', '=', '\n'
  size_t len = body + std::to_string(body).size();
  if (std::to_string(len).size() != std::to_string(body).size()) len++;
  return std::to_string(len) + " " + key + "=" + value + "\n";
}

inline std::string pax_member(const std::string& records, char type = 'x') {
  return member({.name = "PaxHeaders/x", .type = type}, records);
}

inline const std::string END = std::string(1024, '\0');

// A read stream over bytes (a temporary file), closed on destruction.
struct mem_stream {
  FILE* fp;
  explicit mem_stream(const std::string& bytes) : fp(tmpfile()) {
    fwrite(bytes.data(), 1, bytes.size(), fp);
    rewind(fp);
  }
  ~mem_stream() { fclose(fp); }
};

// What a walk delivered: each entry with the data of regular files.
struct seen {
  tar_entry e;
  std::string data;
};

struct walk_result {
  int rc = 0;
  tar_end end = TAR_END_STOPPED;
  std::vector<seen> items;
  const seen* find(const std::string& path) const {
    for (const auto& s : items)
      if (s.e.path == path) return &s;
    return nullptr;
  }
};

inline walk_result walk_all(FILE* fp) {
  walk_result r;
  r.rc = tar_stream(
      fp,
      [&](const tar_entry& e, FILE* f) {
        seen s{e, ""};
        if (e.type == TAR_REG) tar_read_all(f, e.size, s.data);
        r.items.push_back(std::move(s));
        return 0;
      },
      &r.end);
  return r;
}

inline walk_result walk_bytes(const std::string& bytes) {
  mem_stream m(bytes);
  return walk_all(m.fp);
}
