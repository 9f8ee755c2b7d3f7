/*
 * Checks a file against its recorded SHA-256 digest and against OpenPGP signatures given as text.
 * A signature text is kept as is when armored and Base64-decoded otherwise. It is written to a
 * private temporary file held by sig_tmpfile, and that path goes with the data path to run_verify.
 */
#include "integrity/verify.h"

#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "core/diag.h"
#include "core/sha256.h"
#include "core/text.h"

namespace {

// An exclusively created, owner-only signature file, removed when the
// holder goes out of scope.
struct sig_tmpfile {
  std::string path;
  int fd = -1;

  sig_tmpfile() {
    std::string tmpl = xasprintf("/tmp/vorka-sig-%d-XXXXXX", static_cast<int>(getpid()));
    // mkostemp fills in the XXXXXX in place. path is set only when the file was created, so the
    // destructor never unlinks a name it did not create.
    fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) path = tmpl;
  }
  ~sig_tmpfile() {
    close_fd();
    if (!path.empty()) unlink(path.c_str());
  }
  sig_tmpfile(const sig_tmpfile&) = delete;
  sig_tmpfile& operator=(const sig_tmpfile&) = delete;

  // It can be called twice: fd becomes -1, so the destructor does not close the descriptor again.
  int close_fd() {
    int r = fd >= 0 ? close(fd) : 0;
    fd = -1;
    return r;
  }
};

bool is_armored(std::string_view sig) {
  static constexpr std::string_view marker = "-----BEGIN";
  return sig.size() >= marker.size() &&
         strncasecmp(sig.data(), marker.data(), marker.size()) == 0;
}

}  // namespace

int verify_sha(const pkg& p, const std::string& path) {
  if (p.sha256sum.empty()) return 1;
  std::optional<std::string> sum = sha256_file(path);
  if (!sum) return 0;
  if (sum->size() == p.sha256sum.size() &&
      strcasecmp(sum->c_str(), p.sha256sum.c_str()) == 0)
    return 1;
  warnx("%s: sha256 mismatch", p.name.c_str());
  return 0;
}

int sig_verify(const std::string& path, std::string_view sig) {
  if (sig.empty()) return -1;
  std::string bytes = is_armored(sig) ? std::string(sig) : b64decode(sig);
  sig_tmpfile tmp;
  if (tmp.fd < 0) return -1;
  ssize_t n = write(tmp.fd, bytes.data(), bytes.size());
  if (n < 0 || static_cast<size_t>(n) != bytes.size()) return -1;
  // Closing before run_verify makes a late write error reject the signature instead of letting the
  // verifier read a short file.
  if (tmp.close_fd() != 0) return -1;
  return run_verify(path, tmp.path);
}

int sig_verify_file(const std::string& path, const std::string& sigpath) {
  return run_verify(path, sigpath);
}
