// Digest checks, keyring search and signature verification with the real
// sqv and gpgv.
#include "integrity/verify.h"

#include <glob.h>

#include "integrity_env.h"

using namespace itest;

// Registered once for the whole test binary. GoogleTest runs its SetUp before any test, setting
// WGETRC and GNUPGHOME for every file's tests.
static auto* const global_env = ::testing::AddGlobalTestEnvironment(new integrity_env);

namespace {

class verify : public ::testing::Test {
 protected:
  temp_dir t;
  std::string data = t / "data";
  void SetUp() override {
    setup_cf(t, test_key());
    put(data, "package payload\n");
  }
};

// Counts files named /tmp/vorka-sig-<this pid>-*, which are signature temporaries left by
// verification in this process.
size_t sig_tempfiles() {
  glob_t g;
  std::string pat = "/tmp/vorka-sig-" + std::to_string(getpid()) + "-*";
  size_t n = glob(pat.c_str(), 0, nullptr, &g) == 0 ? g.gl_pathc : 0;
  globfree(&g);
  return n;
}

}  // namespace

// The expected results by row: no recorded digest accepts even a missing file. Matching hex is
// accepted in either case. A wrong digest gives 0 with one warning. A recorded digest for a
// missing file gives 0 without a warning.
TEST_F(verify, sha_cases) {
  std::string sum = digest(data);
  std::string upper = sum;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  struct row {
    std::string recorded, path;
    int want;
    bool warns;
  } rows[] = {
      {"", t / "missing", 1, false},
      {sum, data, 1, false},
      {upper, data, 1, false},
      {std::string(64, '0'), data, 0, true},
      {sum, t / "missing", 0, false},
  };
  for (const row& r : rows) {
    pkg p;
    p.name = "foo";
    p.sha256sum = r.recorded;
    int got = 0;
    captured c = capture([&] { got = verify_sha(p, r.path); });
    EXPECT_EQ(got, r.want) << r.recorded << " " << r.path;
    EXPECT_EQ(c.err, r.warns ? "warning: foo: sha256 mismatch\n" : "");
  }
}

// pubring.gpg is preferred. Once it is gone, other.gpg is found, and the file named only ".gpg" is
// not returned. With no keyring, verification returns -1 with a warning.
TEST_F(verify, keyring_search_order) {
  std::string other = CF.gpgdir + "/other.gpg";
  cp_file(test_key().keyring, other);
  put(CF.gpgdir + "/.gpg", "not a keyring");
  EXPECT_EQ(find_keyring(), CF.gpgdir + "/pubring.gpg");
  unlink((CF.gpgdir + "/pubring.gpg").c_str());
  EXPECT_EQ(find_keyring(), other);
  unlink(other.c_str());
  if (exists("/usr/share/vorka/keyrings")) GTEST_SKIP() << "system keyrings present";
  EXPECT_EQ(find_keyring(), "");
  std::string sig = t / "data.sig";
  test_key().sign(data, sig);
  int got = 0;
  captured c = capture([&] { got = sig_verify_file(data, sig); });
  EXPECT_EQ(got, -1);
  EXPECT_EQ(c.err, "warning: no openpgp keyring found (GPGDir, /usr/share/vorka/keyrings)\n");
}

TEST_F(verify, signature_texts) {
  const signer& k = test_key();
  std::string b64 = k.sig_b64(data);
  std::string wrapped;
  // A newline follows every 20th character, so the base64 text must be accepted across line
  // breaks.
  for (size_t i = 0; i < b64.size(); i++) wrapped += b64[i] + std::string(i % 20 == 19 ? "\n" : "");
  put(t / "other", "something else\n");
  struct row {
    const char* what;
    std::string sig;
    int want;
  } rows[] = {
      {"base64", b64, 0},
      {"base64 with line breaks", wrapped, 0},
      {"armored", k.sig_armor(data), 0},
      {"signature of other data", k.sig_b64(t / "other"), -1},
      {"armored, other data", k.sig_armor(t / "other"), -1},
      {"garbage", "bm90IGEgc2lnbmF0dXJl", -1},
      {"empty", "", -1},
  };
  for (const row& r : rows) {
    int got = 0;
    capture([&] { got = sig_verify(data, r.sig); });
    EXPECT_EQ(got, r.want) << r.what;
  }
  // After all rows, including the failures, no signature temporaries remain.
  EXPECT_EQ(sig_tempfiles(), 0u);
}

// With sqv hidden, gpgv checks the signature; with neither, a warning.
TEST_F(verify, gpgv_fallback_and_no_verifier) {
  std::string sig = t / "data.sig";
  test_key().sign(data, sig);
  put(t / "bad", "tampered\n");
  {
    limited_path only_gpgv({"gpgv"});
    scoped_env path("PATH", only_gpgv.dir.path);
    int good = 1, bad = 0;
    capture([&] {
      good = sig_verify_file(data, sig);
      bad = sig_verify_file(t / "bad", sig);
    });
    EXPECT_EQ(good, 0);
    EXPECT_EQ(bad, -1);
  }
  std::string b64 = test_key().sig_b64(data);
  temp_dir empty;
  // An empty directory as PATH leaves neither sqv nor gpgv reachable.
  scoped_env path("PATH", empty.path);
  int got = 0;
  captured c = capture([&] { got = sig_verify(data, b64); });
  EXPECT_EQ(got, -1);
  EXPECT_EQ(c.err, "warning: no openpgp verification tool found (install sqv or gpgv)\n");
  EXPECT_EQ(sig_tempfiles(), 0u);
}

// sqv's verdict is final: gpgv is not asked after sqv rejects a signature.
TEST_F(verify, sqv_rejection_is_final) {
  if (run("command -v sqv >/dev/null") != 0) GTEST_SKIP() << "sqv is not installed";
  limited_path tools({"sqv"});
  std::string marker = t / "gpgv-ran";
  // The fake gpgv would accept anything. Its marker file stays absent only if gpgv is never run
  // after sqv rejects.
  put(tools.dir / "gpgv", "#!/bin/sh\ntouch " + sh_quote(marker) + "\nexit 0\n");
  chmod((tools.dir / "gpgv").c_str(), 0755);
  scoped_env path("PATH", tools.dir.path);
  put(t / "other", "other\n");
  std::string sig = t / "other.sig";
  test_key().sign(t / "other", sig);
  int got = 0;
  capture([&] { got = sig_verify_file(data, sig); });
  EXPECT_EQ(got, -1);
  EXPECT_FALSE(exists(marker));
}
