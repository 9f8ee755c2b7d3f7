// Database refresh against real HTTP mirrors with detached ".sig" files.
#include "integrity/refresh.h"

#include "integrity_env.h"

using namespace itest;

namespace {

// Selects the signature state that publish leaves next to a database file.
enum db_sig { DB_UNSIGNED, DB_SIGNED, DB_BADSIG };

// sync_dir is the directory under CF.dbpath where refreshed databases are stored.
class refresh : public ::testing::Test {
 protected:
  temp_dir t;
  std::string srv = t / "srv";
  std::string sync_dir() { return CF.dbpath + "/sync"; }
  std::string db(const std::string& file) { return sync_dir() + "/" + file; }

  void SetUp() override { setup_cf(t, test_key()); }
  // Places "<mirror>/<file>" with the given signature state.
  void publish(const std::string& mirror, const std::string& file, const std::string& data,
               db_sig sig) {
    std::string path = srv + "/" + mirror + "/" + file;
    put(path, data);
    // An old ".sig" from an earlier row is removed first, so DB_UNSIGNED really has no signature.
    unlink((path + ".sig").c_str());
    if (sig == DB_SIGNED) test_key().sign(path, path + ".sig");
    // The signature is genuine but covers other data, so it fails against this file.
    if (sig == DB_BADSIG) {
      put(t / "other", "other\n");
      test_key().sign(t / "other", path + ".sig");
    }
  }
  // Neither downloaded ".part" files nor fetched ".sig" copies may remain in the sync directory.
  void expect_no_temporaries() {
    EXPECT_TRUE(leftovers(sync_dir(), ".part").empty());
    EXPECT_TRUE(leftovers(sync_dir(), ".sig").empty());
  }
};

}  // namespace

// Each level against a good, a bad and a missing signature: the previous
// database stays exactly as it was whenever the new one is refused.
TEST_F(refresh, database_signature_levels) {
  // Each row resets the stored database to "previous database" and republishes, so a refusal is
  // seen as the old text surviving.
  http_server http(srv);
  struct row {
    int level;
    db_sig sig;
    bool stored;
    std::string err;
  } rows[] = {
      {SIG_NEVER, DB_BADSIG, true, ""},
      {SIG_OPTIONAL, DB_SIGNED, true, ""},
      {SIG_OPTIONAL, DB_UNSIGNED, true, "warning: core.db has no signature, skipping check\n"},
      {SIG_OPTIONAL, DB_BADSIG, false,
       "error: core.db: signature verification failed\nwarning: failed to fetch core.db\n"},
      {SIG_REQUIRED, DB_SIGNED, true, ""},
      {SIG_REQUIRED, DB_UNSIGNED, false,
       "error: core.db: missing signature (SigLevel requires it)\n"
       "warning: failed to fetch core.db\n"},
      {SIG_REQUIRED, DB_BADSIG, false,
       "error: core.db: signature verification failed\nwarning: failed to fetch core.db\n"},
  };
  std::string url = http.url("/m1/core/x86_64/core.db");
  for (const row& r : rows) {
    // $repo and $arch expand to core and x86_64, which gives the url built just above.
    CF.repos = {make_repo("core", {http.url("/m1/$repo/$arch")}, r.level, SIG_OPTIONAL)};
    put(db("core.db"), "previous database");
    publish("m1/core/x86_64", "core.db", "new database", r.sig);
    captured c = capture([] { sync_refresh(0); });
    std::string what = "level " + std::to_string(r.level) + " sig " + std::to_string(r.sig);
    // Exactly one mirror line is printed per row, whatever the outcome.
    EXPECT_EQ(progress_lines(c.out), ":: Synchronizing package databases...\n " + url + "\n") << what;
    EXPECT_EQ(diag_lines(c.err), r.err) << what;
    EXPECT_EQ(slurp(db("core.db")), r.stored ? "new database" : "previous database") << what;
    expect_no_temporaries();
  }
}

// Mirrors are tried in order; a mirror without a valid signature, or one
// that fails, passes the turn to the next.
TEST_F(refresh, mirror_fallback_and_failures) {
  // core passes from a dead port, to a bad signature, to no signature, to a good one. empty has no
  // servers at all. gone is SIG_NEVER, with a missing file and then a truncated one.
  http_server http(srv);
  std::string dead = "http://127.0.0.1:" + std::to_string(closed_port()) + "/$repo";
  CF.repos = {
      make_repo("core", {dead, http.url("/bad/$repo"), http.url("/nosig/$repo"),
                         http.url("/good/$repo")},
                SIG_REQUIRED, SIG_OPTIONAL),
      make_repo("empty", {}, SIG_REQUIRED, SIG_OPTIONAL),
      make_repo("gone", {http.url("/missing"), http.url("/trunc/big")}, SIG_NEVER, SIG_OPTIONAL),
  };
  publish("bad/core", "core.db", "bad", DB_BADSIG);
  publish("nosig/core", "core.db", "nosig", DB_UNSIGNED);
  publish("good/core", "core.db", "good", DB_SIGNED);
  publish("big", "gone.db", std::string(300000, 'g'), DB_UNSIGNED);
  put(db("gone.db"), "old gone");
  captured c = capture([] { sync_refresh(0); });
  // substr drops the trailing "$repo", which is five characters, leaving the dead mirror's base
  // URL followed by the expanded "core/core.db".
  EXPECT_EQ(progress_lines(c.out), ":: Synchronizing package databases...\n " + dead.substr(0, dead.size() - 5) +
                       "core/core.db\n " + http.url("/bad/core/core.db") + "\n " +
                       http.url("/nosig/core/core.db") + "\n " + http.url("/good/core/core.db") +
                       "\n " + http.url("/missing/gone.db") + "\n " +
                       http.url("/trunc/big/gone.db") + "\n");
  // The dead port and gone's two failed mirrors add no error lines of their own. Only the
  // signature refusals and one summary warning per failed repository appear.
  EXPECT_EQ(diag_lines(c.err),
            "error: core.db: signature verification failed\n"
            "error: core.db: missing signature (SigLevel requires it)\n"
            "warning: failed to fetch empty.db\n"
            "warning: failed to fetch gone.db\n");
  // core's fourth mirror wins. gone keeps its old file because every mirror failed.
  EXPECT_EQ(slurp(db("core.db")), "good");
  EXPECT_FALSE(exists(db("empty.db")));
  EXPECT_EQ(slurp(db("gone.db")), "old gone");
  expect_no_temporaries();
}

// The files databases, from a file:// mirror; every refresh downloads anew.
TEST_F(refresh, files_databases_download_every_time) {
  // sync_refresh(1) fetches ".files" databases. The second run stores v2, so nothing is reused,
  // and no ".db" is written.
  CF.repos = {make_repo("extra", {"file://" + srv + "/$repo"}, SIG_REQUIRED, SIG_OPTIONAL)};
  publish("extra", "extra.files", "files v1", DB_SIGNED);
  capture([] { sync_refresh(1); });
  EXPECT_EQ(slurp(db("extra.files")), "files v1");
  publish("extra", "extra.files", "files v2", DB_SIGNED);
  capture([] { sync_refresh(1); });
  EXPECT_EQ(slurp(db("extra.files")), "files v2");
  EXPECT_FALSE(exists(db("extra.db")));
  expect_no_temporaries();
}

// Without any usable keyring or verifier a required signature cannot pass.
TEST_F(refresh, no_keyring_keeps_previous_database) {
  // The search also covers this system directory, as the expected warning shows, so a key found
  // there would change the outcome.
  if (exists("/usr/share/vorka/keyrings")) GTEST_SKIP() << "system keyrings present";
  CF.repos = {make_repo("core", {"file://" + srv + "/$repo"}, SIG_REQUIRED, SIG_OPTIONAL)};
  publish("core", "core.db", "new", DB_SIGNED);
  put(db("core.db"), "previous");
  // Removing pubring.gpg leaves GPGDir without any keyring.
  unlink((CF.gpgdir + "/pubring.gpg").c_str());
  captured c = capture([] { sync_refresh(0); });
  EXPECT_EQ(diag_lines(c.err),
            "warning: no openpgp keyring found (GPGDir, /usr/share/vorka/keyrings)\n"
            "error: core.db: signature verification failed\n"
            "warning: failed to fetch core.db\n");
  EXPECT_EQ(slurp(db("core.db")), "previous");
  expect_no_temporaries();
}
