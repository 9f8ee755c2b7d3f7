// Shared fixtures for the integrity tests: temporary directories, a real
// HTTP server on 127.0.0.1, a throwaway OpenPGP key and detached signatures.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "config/conf.h"
#include "core/files.h"
#include "core/sha256.h"
#include "pkgdb/pkg.h"

namespace itest {

inline std::string sh_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline int run(const std::string& cmd) { return std::system(cmd.c_str()); }

inline std::string slurp(const std::string& path) { return aread(path).value_or(""); }

inline void put(const std::string& path, const std::string& data) {
  size_t slash = path.rfind('/');
  mkdirp(path.substr(0, slash), 0755);
  ASSERT_EQ(awrite(path, data), 0) << path;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Names in dir ending with suffix (".part" leftovers, signature copies).
inline std::vector<std::string> leftovers(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> out;
  std::string cmd = "ls -a " + sh_quote(dir) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) {
    std::string n(buf);
    if (!n.empty() && n.back() == '\n') n.pop_back();
    if (n.size() >= suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(n);
  }
  if (p) pclose(p);
  return out;
}

struct temp_dir {
  std::string path;
  temp_dir() {
    char tmpl[] = "/tmp/vorka-itest-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~temp_dir() { rmrf(path); }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A port on 127.0.0.1 that nothing listens on.
inline int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// The system's python3 when present (version-manager shims start slowly).
inline std::string python() {
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// python3 http.server subclass on an ephemeral port; stopped and reaped by
// the destructor. Its log holds one "<path> <status>" line per request.
struct http_server {
  temp_dir state;
  std::string root;
  pid_t pid = -1;
  int port = 0;

  explicit http_server(const std::string& dir, int hold_limit = 0, int hold_total = 0) : root(dir) {
    std::string script = std::string(TEST_SOURCE_DIR) + "/integrity/http_server.py";
    std::string portfile = state / "port", log = state / "log";
    std::vector<std::string> args = {python(), script, dir, portfile, log};
    if (hold_limit > 0) {
      args.push_back(std::to_string(hold_limit));
      args.push_back(std::to_string(hold_total));
    }
    pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 200 && !exists(portfile); i++) usleep(25000);
    port = std::atoi(slurp(portfile).c_str());
  }
  ~http_server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  std::vector<std::string> log() const { return lines(slurp(state.path + "/log")); }
};

// A throwaway signing key in its own GNUPGHOME; keyring holds its public key.
struct signer {
  temp_dir home;
  std::string keyring;

  signer() {
    chmod(home.path.c_str(), 0700);
    std::string env = "GNUPGHOME=" + sh_quote(home.path) + " ";
    run(env + "gpg --batch --quiet --passphrase '' --quick-gen-key 'Vorka Test <test@example.org>' "
              "ed25519 sign never >/dev/null 2>&1");
    keyring = home / "export.gpg";
    run(env + "gpg --batch --export >" + sh_quote(keyring));
  }
  // Writes a detached signature of file to sigpath (binary or armored).
  void sign(const std::string& file, const std::string& sigpath, bool armor = false) const {
    std::string env = "GNUPGHOME=" + sh_quote(home.path) + " ";
    run(env + "gpg --batch --yes --quiet " + (armor ? "--armor " : "") + "--detach-sign -o " +
        sh_quote(sigpath) + " " + sh_quote(file) + " 2>/dev/null");
  }
  std::string sig_b64(const std::string& file) const {
    temp_dir t;
    sign(file, t / "s.sig");
    return b64(slurp(t / "s.sig"));
  }
  std::string sig_armor(const std::string& file) const {
    temp_dir t;
    sign(file, t / "s.asc", true);
    return slurp(t / "s.asc");
  }
  static std::string b64(const std::string& bytes) {
    static const char* tab = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
      out += tab[(v >> 18) & 63];
      out += tab[(v >> 12) & 63];
      out += i + 1 < bytes.size() ? tab[(v >> 6) & 63] : '=';
      out += i + 2 < bytes.size() ? tab[v & 63] : '=';
    }
    return out;
  }
};

// Sets an environment variable for one scope and restores it afterwards.
struct scoped_env {
  std::string name;
  std::string old;
  bool had;
  scoped_env(const std::string& n, const std::string& value) : name(n) {
    const char* o = getenv(n.c_str());
    had = o != nullptr;
    if (had) old = o;
    setenv(n.c_str(), value.c_str(), 1);
  }
  ~scoped_env() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

// A PATH directory holding links to only the named programs.
struct limited_path {
  temp_dir dir;
  explicit limited_path(const std::vector<std::string>& tools) {
    for (const std::string& t : tools)
      run("ln -s \"$(command -v " + t + ")\" " + sh_quote(dir / t));
  }
};

// Process-wide settings shared by all integrity tests: quiet single-try
// wget without proxies, and a GNUPGHOME that is not the user's.
class integrity_env : public ::testing::Environment {
 public:
  temp_dir dir;
  void SetUp() override {
    put(dir / "wgetrc", "tries = 1\nuse_proxy = off\ntimeout = 10\n");
    setenv("WGETRC", (dir / "wgetrc").c_str(), 1);
    mkdir((dir / "gnupg").c_str(), 0700);
    setenv("GNUPGHOME", (dir / "gnupg").c_str(), 1);
  }
};

// Fresh CF pointing into a per-test directory: cache, database path and a
// keyring directory holding the signer's public key as pubring.gpg.
inline void setup_cf(const temp_dir& t, const signer& s) {
  conf_reset();
  CF.root = t.path;
  CF.dbpath = t / "db";
  CF.cachedir = {t / "cache"};
  CF.primary_cache = CF.cachedir[0];
  CF.gpgdir = t / "keys";
  CF.architecture = "x86_64";
  CF.paralleldownloads = 1;
  mkdirp(CF.primary_cache, 0755);
  mkdirp(CF.gpgdir, 0755);
  cp_file(s.keyring, CF.gpgdir + "/pubring.gpg");
}

inline repo make_repo(const std::string& name, const sv& servers, int db_level, int pkg_level) {
  repo r;
  r.name = name;
  r.servers = servers;
  r.siglevel_db = db_level;
  r.siglevel_pkg = pkg_level;
  return r;
}

// Captures what this process and its children write to stdout and stderr.
struct captured {
  std::string out, err;
};
template <class F>
captured capture(F&& fn) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  fn();
  captured c;
  c.out = testing::internal::GetCapturedStdout();
  c.err = testing::internal::GetCapturedStderr();
  return c;
}

// The system's own diagnostics in err, without the verifiers' chatter.
inline std::string diag_lines(const std::string& err) {
  std::string out;
  for (const std::string& l : lines(err))
    if (l.starts_with("error: ") || l.starts_with("warning: ")) out += l + "\n";
  return out;
}

// The system's own progress lines in out, without the fingerprints that
// sqv prints for a good signature.
inline std::string progress_lines(const std::string& out) {
  std::string keep;
  for (const std::string& l : lines(out))
    if (l.starts_with(":: ") || l.starts_with(" ") || l.starts_with("downloading ")) keep += l + "\n";
  return keep;
}

inline std::string digest(const std::string& path) { return sha256_file(path).value_or(""); }

}  // namespace itest

namespace itest {
// One key for the whole test run (key generation is the slow part).
inline const signer& test_key() {
  static signer s;
  return s;
}
}  // namespace itest
