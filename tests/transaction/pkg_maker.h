// Builds package files for the transaction tests: tar archives written
// member by member (so that hostile names and links can be made too),
// compressed by the real zstd or gzip.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/conf.h"
#include "pkgdb/localdb.h"
#include "pkgdb/pkg.h"
#include "transaction/extract.h"
#include "lib/tempdir.h"

struct member {
  char type = '0';  // '0' file, '1' hard link, '2' symlink, '5' directory
  std::string path;
  std::string data;  // file contents, or link target
  int mode = 0644;
  int uid = 0, gid = 0;
  std::string xattr;  // "name=value" as a pax SCHILY.xattr record
};

inline member file(std::string path, std::string data, int mode = 0644) {
  return {'0', std::move(path), std::move(data), mode};
}
inline member dir(std::string path) { return {'5', std::move(path), "", 0755}; }
inline member symlink_to(std::string path, std::string target) {
  return {'2', std::move(path), std::move(target), 0777};
}
inline member hardlink_to(std::string path, std::string target) {
  return {'1', std::move(path), std::move(target), 0644};
}

inline int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

// One ustar header block (names must fit the 100-byte field).
inline std::string tar_header(const std::string& name, char type, uint64_t size, int mode,
                              int uid, int gid, const std::string& link) {
  std::string h(512, '\0');
  auto put = [&](size_t off, size_t width, const std::string& v) { h.replace(off, std::min(v.size(), width), v.substr(0, width)); };
  auto oct = [&](size_t off, size_t width, uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llo", static_cast<int>(width - 1), static_cast<unsigned long long>(v));
    put(off, width - 1, buf);
  };
  put(0, 100, name);
  oct(100, 8, mode);
  oct(108, 8, uid);
  oct(116, 8, gid);
  oct(124, 12, size);
  oct(136, 12, 1700000000);
  h[156] = type;
  put(157, 100, link);
  put(257, 8, std::string("ustar\0" "00", 8));
  put(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06o", sum);
  put(148, 7, buf);
  return h;
}

inline std::string tar_member(const std::string& name, char type, const std::string& data,
                              int mode, int uid = 0, int gid = 0, const std::string& link = "") {
  std::string out = tar_header(name, type, data.size(), mode, uid, gid, link) + data;
  out.append((512 - data.size() % 512) % 512, '\0');
  return out;
}

inline std::string pax_record(const std::string& key, const std::string& value) {
  std::string body = " " + key + "=" + value + "\n";
  size_t n = body.size() + 1;
  while (std::to_string(n).size() + body.size() != n) n++;
  return std::to_string(n) + body;
}

inline std::string sha256_hex(const std::string& data) {
  std::string tmp = "/tmp/vorka-sha." + std::to_string(getpid());
  std::ofstream(tmp, std::ios::binary) << data;
  FILE* f = popen(("sha256sum " + tmp).c_str(), "r");
  char buf[65] = {0};
  size_t n = std::fread(buf, 1, 64, f);
  pclose(f);
  std::remove(tmp.c_str());
  return std::string(buf, n);
}

// Writes the package to out (".zst", ".gz" or plain tar) with .PKGINFO
// (name, version, the extra lines), an .MTREE of every regular file's
// digest and .INSTALL when given; compressed by the real zstd or gzip.
inline void make_pkg(const std::string& out, const std::string& name, const std::string& ver,
                     const std::vector<member>& members, const std::string& extra = "",
                     const std::string& install = "") {
  std::string tar = tar_member(".PKGINFO", '0', "pkgname = " + name + "\npkgver = " + ver + "\n" + extra, 0644);
  std::string mtree = "#mtree\n";
  for (const member& m : members)
    if (m.type == '0') mtree += "./" + m.path + " type=file sha256digest=" + sha256_hex(m.data) + "\n";
  tar += tar_member(".MTREE", '0', mtree, 0644);
  if (!install.empty()) tar += tar_member(".INSTALL", '0', install, 0644);
  for (const member& m : members) {
    if (!m.xattr.empty()) {
      size_t eq = m.xattr.find('=');
      tar += tar_member("PaxHeader", 'x', pax_record("SCHILY.xattr." + m.xattr.substr(0, eq), m.xattr.substr(eq + 1)), 0644);
    }
    bool link = m.type == '1' || m.type == '2';
    tar += tar_member(m.path, m.type, link || m.type == '5' ? "" : m.data, m.mode, m.uid, m.gid,
                      link ? m.data : "");
  }
  tar.append(1024, '\0');
  std::string plain = out + ".tar";
  std::ofstream(plain, std::ios::binary) << tar;
  if (out.size() > 4 && out.substr(out.size() - 4) == ".zst")
    sh("zstd -q -f --rm '" + plain + "' -o '" + out + "'");
  else if (out.size() > 3 && out.substr(out.size() - 3) == ".gz")
    sh("gzip -c '" + plain + "' > '" + out + "' && rm -f '" + plain + "'");
  else
    sh("mv '" + plain + "' '" + out + "'");
}

// A root, a database under it, and a "host" directory beside it that no
// package may touch; CF and LOCAL are reset for each test.
struct trans_env {
  temp_dir tmp;
  std::string root, host;
  trans_env() {
    conf_reset();
    root = tmp / "root";
    host = tmp / "host";
    sh("mkdir -p '" + root + "/var/lib/vorka/local' '" + root + "/etc' '" + host + "' '" + tmp.path + "/pkgs'");
    CF.root = root;
    CF.dbpath = root + "/var/lib/vorka";
    CF.noconfirm = 1;
    LOCAL.emplace();
    LD_NEEDED = 0;
  }
  ~trans_env() { LOCAL.reset(); }
  std::string pkgpath(const std::string& name) const { return tmp / ("pkgs/" + name); }
  std::string at(const std::string& rel) const { return root + "/" + rel; }
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A bare package record.
inline pkg named(const std::string& name, const std::string& ver = "1") {
  pkg p;
  p.name = name;
  p.version = ver;
  return p;
}

// A package record for a file, as the upgrade-from-file operation makes it.
inline std::unique_ptr<pkg> file_pkg(const std::string& path, const std::string& name,
                                     const std::string& ver) {
  auto p = std::make_unique<pkg>();
  p->name = name;
  p->version = ver;
  p->file_path = path;
  return p;
}
