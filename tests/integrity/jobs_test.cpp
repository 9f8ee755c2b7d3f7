// fetch_jobs end to end: real HTTP mirrors, child batches, digests, package
// signature levels and the mirror fallback.
#include "integrity/fetch.h"

#include "integrity_env.h"

using namespace itest;

namespace {

// Decides what add stores in pgpsig. SIG_BAD is a genuine signature by the test key, made over
// different data, so the key matches but the check fails.
enum sig_kind { SIG_NONE, SIG_GOOD, SIG_ARMOR, SIG_BAD };

// Packages live in owned, so the raw pkg pointers returned by add stay valid for the whole test
// and can be put in pkg_refs lists.
class jobs : public ::testing::Test {
 protected:
  temp_dir t;
  std::string srv = t / "srv";
  std::vector<std::unique_ptr<pkg>> owned;

  void SetUp() override {
    setup_cf(t, test_key());
    mkdirp(srv, 0755);
  }
  // A package whose good file holds content; the file is placed on mirrors.
  pkg* add(const std::string& name, const std::vector<std::string>& mirrors,
           sig_kind sig = SIG_NONE, const std::string& content = "") {
    auto p = std::make_unique<pkg>();
    p->name = name;
    p->version = "1.0-1";
    p->filename = name + "-1.0-1-x86_64.pkg.tar.zst";
    p->repo_index = 0;
    p->repo_name = "core";
    // The good copy is kept outside srv. Its digest is recorded before any mirror copy is
    // corrupted, so corrupt() later produces a sha256 mismatch.
    std::string good = t / ("good-" + p->filename);
    put(good, content.empty() ? "contents of " + name + "\n" : content);
    p->sha256sum = digest(good);
    if (sig == SIG_GOOD) p->pgpsig = test_key().sig_b64(good);
    if (sig == SIG_ARMOR) p->pgpsig = test_key().sig_armor(good);
    if (sig == SIG_BAD) {
      put(t / "other", "other data\n");
      p->pgpsig = test_key().sig_b64(t / "other");
    }
    // A package with an empty mirror list exists on no server, which the missing-file case relies
    // on.
    for (const std::string& m : mirrors) put(srv + "/" + m + "/" + p->filename, slurp(good));
    owned.push_back(std::move(p));
    return owned.back().get();
  }
  void corrupt(const pkg* p, const std::string& mirror, const std::string& bytes = "corrupt\n") {
    put(srv + "/" + mirror + "/" + p->filename, bytes);
  }
  // The database level stays SIG_OPTIONAL here. Only the package level varies between tests.
  void use_repo(const sv& servers, int pkg_level = SIG_OPTIONAL) {
    CF.repos = {make_repo("core", servers, SIG_OPTIONAL, pkg_level)};
  }
  // The path where fetch_jobs is expected to leave each package and set file_path.
  std::string cached(const pkg* p) { return CF.primary_cache + "/" + p->filename; }
  void expect_clean_cache() { EXPECT_TRUE(leftovers(CF.primary_cache, ".part").empty()); }
};

// Keeps the server log lines ("<path> <status>", plus the "group" lines the held server writes)
// that contain needle.
std::vector<std::string> requests_for(const http_server& h, const std::string& needle) {
  std::vector<std::string> out;
  for (const std::string& l : h.log())
    if (l.find(needle) != std::string::npos) out.push_back(l);
  return out;
}

}  // namespace

// The server runs with hold limit 3 and total 7. The "group" lines it logs must read 3, 3, 1:
// seven packages split into batches of paralleldownloads = 3.
TEST_F(jobs, batches_of_paralleldownloads) {
  http_server http(srv, 3, 7);
  use_repo({http.url("/hold/$repo")});
  CF.paralleldownloads = 3;
  pkg_refs list;
  std::string want_out;
  for (int i = 1; i <= 7; i++) {
    list.push_back(add("p" + std::to_string(i), {"core"}));
    want_out += "downloading p" + std::to_string(i) + "-1.0-1 from core...\n";
  }
  int rc = 1;
  captured c = capture([&] { rc = fetch_jobs(list); });
  ASSERT_EQ(rc, 0) << c.err;
  // The progress lines follow list order, p1 through p7, one per package.
  EXPECT_EQ(c.out, want_out);
  EXPECT_EQ(requests_for(http, "group"),
            (std::vector<std::string>{"group 3", "group 3", "group 1"}));
  for (pkg* p : list) {
    EXPECT_EQ(p->file_path, cached(p));
    EXPECT_EQ(digest(p->file_path), p->sha256sum);
  }
  // An empty job list succeeds without doing anything.
  EXPECT_EQ(fetch_jobs({}), 0);
}

// A cached file with the right digest (or none recorded) is used as it is;
// one with a wrong digest is replaced.
TEST_F(jobs, cache_reuse) {
  // same and nosum carry no signature under SIG_REQUIRED, yet the run succeeds, so a reused cache
  // file is not signature-checked. The log shows that only stale is downloaded.
  http_server http(srv);
  use_repo({http.url("/$repo")}, SIG_REQUIRED);
  pkg* same = add("same", {"core"});
  pkg* nosum = add("nosum", {"core"});
  pkg* stale = add("stale", {"core"}, SIG_GOOD);
  cp_file(t / ("good-" + same->filename), cached(same));
  nosum->sha256sum.clear();
  put(cached(nosum), "whatever was cached\n");
  put(cached(stale), "stale bytes\n");
  int rc = 1;
  captured c = capture([&] { rc = fetch_jobs({same, nosum, stale}); });
  ASSERT_EQ(rc, 0) << c.err;
  EXPECT_EQ(c.err, "warning: stale: sha256 mismatch\n");
  EXPECT_EQ(http.log(), (std::vector<std::string>{"/core/" + stale->filename + " 200"}));
  EXPECT_EQ(slurp(cached(nosum)), "whatever was cached\n");
  EXPECT_EQ(digest(cached(stale)), stale->sha256sum);
}

TEST_F(jobs, signature_levels) {
  http_server http(srv);
  struct row {
    int level;
    sig_kind sig;
    int want;
    std::string err;
  } rows[] = {
      {SIG_NEVER, SIG_BAD, 0, ""},
      {SIG_NEVER, SIG_NONE, 0, ""},
      {SIG_OPTIONAL, SIG_GOOD, 0, ""},
      {SIG_OPTIONAL, SIG_ARMOR, 0, ""},
      {SIG_OPTIONAL, SIG_NONE, 0, "warning: foo: no signature, skipping check\n"},
      {SIG_OPTIONAL, SIG_BAD, -1, "error: foo: signature verification failed\n"},
      {SIG_REQUIRED, SIG_GOOD, 0, ""},
      {SIG_REQUIRED, SIG_ARMOR, 0, ""},
      {SIG_REQUIRED, SIG_NONE, -1, "error: foo: package is unsigned (SigLevel requires signature)\n"},
      {SIG_REQUIRED, SIG_BAD, -1, "error: foo: signature verification failed\n"},
  };
  for (const row& r : rows) {
    use_repo({http.url("/$repo")}, r.level);
    pkg* p = add("foo", {"core"}, r.sig);
    // The file from the previous row is removed so that every row really downloads and verifies.
    unlink(cached(p).c_str());
    int rc = 1;
    captured c = capture([&] { rc = fetch_jobs({p}); });
    std::string what = "level " + std::to_string(r.level) + " sig " + std::to_string(r.sig);
    EXPECT_EQ(rc, r.want) << what;
    // A failing check is met once in each of the two passes.
    EXPECT_EQ(diag_lines(c.err), r.want == 0 ? r.err : r.err + r.err) << what;
    // The cached file remains only when the package is accepted.
    EXPECT_EQ(exists(cached(p)), r.want == 0) << what;
    expect_clean_cache();
  }
}

// One corrupt mirror does not fail a package that another mirror has intact.
TEST_F(jobs, mirror_order_and_fallback) {
  // The order is a dead port, then m1 (corrupt), then m2. The first copy that matches ends the
  // search, so m3 is never requested, and the dead port is absent from this server's log.
  http_server http(srv);
  std::string dead = "http://127.0.0.1:" + std::to_string(closed_port()) + "/$repo";
  use_repo({dead, http.url("/m1/$repo"), http.url("/m2/$repo"), http.url("/m3/$repo")},
           SIG_REQUIRED);
  pkg* p = add("foo", {"m1/core", "m2/core", "m3/core"}, SIG_GOOD);
  corrupt(p, "m1/core");
  int rc = 1;
  captured c = capture([&] { rc = fetch_jobs({p}); });
  ASSERT_EQ(rc, 0) << c.err;
  EXPECT_EQ(c.err, "warning: foo: sha256 mismatch\n");
  EXPECT_EQ(http.log(), (std::vector<std::string>{"/m1/core/" + p->filename + " 200",
                                                  "/m2/core/" + p->filename + " 200"}));
  EXPECT_EQ(digest(cached(p)), p->sha256sum);

  // Without a recorded digest only the signature tells forged copies apart;
  // when no mirror has a good copy, both passes try every mirror.
  pkg* q = add("bar", {"m1/core", "m2/core", "m3/core"}, SIG_GOOD);
  // With the digest cleared, the forged copies pass the digest step, and only the signature check
  // rejects them.
  q->sha256sum.clear();
  for (const char* m : {"m1/core", "m2/core", "m3/core"}) corrupt(q, m, "forged\n");
  c = capture([&] { rc = fetch_jobs({q}); });
  EXPECT_EQ(rc, -1);
  // Each of the three mirrors is requested once in each of the two passes, giving 6.
  EXPECT_EQ(requests_for(http, q->filename).size(), 6u) << "three mirrors, two passes";
  EXPECT_FALSE(exists(cached(q)));
  std::string six;
  // Six errors: one per mirror per pass.
  for (int i = 0; i < 6; i++) six += "error: bar: signature verification failed\n";
  EXPECT_EQ(diag_lines(c.err), six);
  expect_clean_cache();
}

TEST_F(jobs, file_mirrors_are_copied) {
  use_repo({"file://" + srv + "/$repo"}, SIG_NEVER);
  pkg* p = add("foo", {"core"});
  int rc = 1;
  capture([&] { rc = fetch_jobs({p}); });
  ASSERT_EQ(rc, 0);
  struct stat a, b;
  ASSERT_EQ(lstat(cached(p).c_str(), &a), 0);
  ASSERT_EQ(lstat((srv + "/core/" + p->filename).c_str(), &b), 0);
  EXPECT_TRUE(S_ISREG(a.st_mode));
  EXPECT_NE(a.st_ino, b.st_ino);
}

// Bad input: missing files, truncated and huge wrong bodies, a file name
// leading out of the cache, a package without a repository.
TEST_F(jobs, bad_input_fails_cleanly) {
  http_server http(srv);
  use_repo({http.url("/$repo")}, SIG_NEVER);
  // The inputs: missing exists on no mirror, and huge is an 8 MiB wrong body. trunc is served
  // through a second repository at index 1. escape names a path outside the cache. norepo points
  // at index 5, past the two repositories.
  pkg* missing = add("missing", {});
  pkg* huge = add("huge", {"core"});
  corrupt(huge, "core", std::string(8 << 20, 'z'));
  pkg* trunc = add("trunc", {"core"}, SIG_NONE, std::string(200000, 'y'));
  CF.repos.push_back(make_repo("trunc", {http.url("/trunc/core")}, 0, 0));
  trunc->repo_index = 1;
  pkg* escape = add("escape", {});
  escape->filename = "../escape.pkg";
  // The file sits where ../escape.pkg would resolve on the server, so only the file-name check
  // keeps escape from being fetched.
  put(srv + "/escape.pkg", "x\n");
  pkg* norepo = add("norepo", {"core"});
  norepo->repo_index = 5;
  pkg* good = add("good", {"core"});
  int rc = 0;
  captured c = capture([&] { rc = fetch_jobs({missing, huge, trunc, escape, norepo, good}); });
  EXPECT_EQ(rc, -1);
  EXPECT_NE(c.err.find("warning: huge: sha256 mismatch\n"), std::string::npos);
  EXPECT_NE(c.err.find("error: escape: invalid file name\n"), std::string::npos);
  for (pkg* p : {missing, huge, trunc, norepo}) EXPECT_FALSE(exists(cached(p))) << p->name;
  // The cache is t/cache, so ../escape.pkg would land at t/escape.pkg.
  EXPECT_FALSE(exists(t / "escape.pkg"));
  EXPECT_TRUE(exists(cached(good))) << "no batch is skipped after a failure";
  expect_clean_cache();
}
