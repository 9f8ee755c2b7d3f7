// The tar reader against hand-made header blocks (cases no tool writes)
// and against archives written by GNU tar and bsdtar.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "archive/tar.h"
#include "tar_fixture.h"

namespace {

// A regular-file member with default header fields and a chosen mtime.
std::string file(const std::string& name, const std::string& data, int64_t mtime = 1700000000) {
  return member({.name = name, .mtime = mtime}, data);
}

TEST(TarEnd, HowTheWalkEnded) {
  std::string a = file("a", "alpha");
  // Each case gives the bytes, the expected ending and how many entries reached the callback. rc
  // stays 0 because the callback of walk_all never stops the walk.
  struct {
    const char* what;
    std::string bytes;
    tar_end end;
    size_t delivered;
  } cases[] = {
      {"one zero block", a + std::string(512, '\0'), TAR_END_ZERO_BLOCK, 1},
      {"no zero block", a, TAR_END_EOF, 1},
      {"empty stream", "", TAR_END_EOF, 0},
      {"header cut short", a + file("b", "beta").substr(0, 300), TAR_END_TRUNCATED, 1},
      {"data cut short", a + file("b", std::string(1000, 'b')).substr(0, 512 + 700),
       TAR_END_TRUNCATED, 2},
      {"padding cut short", a + file("b", "beta").substr(0, 512 + 4), TAR_END_TRUNCATED, 2},
      {"long name cut short", member({.name = "././@LongLink", .type = 'L'}, std::string(600, 'n')).substr(0, 700),
       TAR_END_TRUNCATED, 0},
      {"not a ustar header", a + std::string(512, 'x') + file("c", "gamma"), TAR_END_BAD_HEADER, 1},
  };
  for (const auto& c : cases) {
    walk_result r = walk_bytes(c.bytes);
    EXPECT_EQ(r.rc, 0) << c.what;
    EXPECT_EQ(r.end, c.end) << c.what;
    EXPECT_EQ(r.items.size(), c.delivered) << c.what;
  }
  // The delivered file's data comes through intact when the archive ends with a single zero block.
  walk_result r = walk_bytes(a + std::string(512, '\0'));
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].data, "alpha");
}

TEST(TarHeader, NamesAndPrefix) {
  // A name filling all 100 bytes has no terminating NUL and is still read whole.
  std::string name100(100, 'n');
  // With posix magic the prefix is joined to the name; with gnu magic the prefix field is ignored,
  // as the third item shows.
  hdr posix{.name = "README", .prefix = "usr/share/doc/a"};
  hdr gnu = posix;
  gnu.magic = "gnu";
  walk_result r = walk_bytes(file(name100, "x") + member(posix, "p") + member(gnu, "g") + END);
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].e.path, name100);
  EXPECT_EQ(r.items[1].e.path, "usr/share/doc/a/README");
  EXPECT_EQ(r.items[2].e.path, "README");
}

TEST(TarHeader, Numbers) {
  // Base-256 size 5, and octal fields with blanks where tools put them.
  std::string b256(12, '\0');
  // Leading byte 0x80 marks base-256, and the remaining bytes form the value big-endian, here 5 in
  // the last byte.
  b256[0] = '\x80';
  b256[11] = 5;
  std::string h = header({.name = "big", .raw_size = b256});
  // A mode field " 755 " with blanks around the digits still parses as octal 0755.
  memcpy(&h[100], " 755 \0\0\0", 8);
  std::string bytes = h + pad("12345") + END;
  walk_result r = walk_bytes(bytes);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].e.size, 5);
  EXPECT_EQ(r.items[0].data, "12345");
  EXPECT_EQ(r.items[0].e.mode, 0755u);

  std::string negative(12, '\xff');  // base-256 beyond 63 bits
  // The header is rejected rather than delivered with a bad size.
  r = walk_bytes(header({.name = "bad", .raw_size = negative}) + END);
  EXPECT_EQ(r.end, TAR_END_BAD_HEADER);
  EXPECT_TRUE(r.items.empty());
}

TEST(TarHeader, LinksAndDirectoriesConsumeNothing) {
  // Directory, symlink and hardlink members have size 0, so the file after them is read from the
  // very next block.
  std::string bytes = member({.name = "d/", .type = '5', .mode = 0750}) +
                      member({.name = "d/s", .type = '2', .linkname = "target"}) +
                      member({.name = "d/h", .type = '1', .linkname = "d/f"}) + file("d/f", "data") + END;
  walk_result r = walk_bytes(bytes);
  ASSERT_EQ(r.items.size(), 4u);
  EXPECT_EQ(r.items[0].e.type, TAR_DIR);
  EXPECT_EQ(r.items[0].e.mode, 0750u);
  EXPECT_EQ(r.items[1].e.type, TAR_SYMLINK);
  EXPECT_EQ(r.items[1].e.linkname, "target");
  EXPECT_EQ(r.items[2].e.type, TAR_HARDLINK);
  EXPECT_EQ(r.items[2].e.linkname, "d/f");
  EXPECT_EQ(r.items[3].data, "data");
  EXPECT_EQ(r.items[3].e.linkname, "");
}

TEST(TarExtensions, GnuLongNameWinsOverPaxPath) {
  // 150 bytes cannot fit the 100-byte name field, so the name travels in an L member.
  std::string longname(150, 'L');
  // The pax path comes first and the GNU long name later, yet the long name is used. Neither
  // extension member is delivered itself.
  std::string bytes = pax_member(pax_rec("path", "from/pax")) +
                      member({.name = "././@LongLink", .type = 'L'}, longname + '\0') +
                      file("short", "x") + END;
  walk_result r = walk_bytes(bytes);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].e.path, longname);
}

TEST(TarExtensions, LongLinkAndPaxLinkpath) {
  std::string target(200, 't');
  // The K member sets the link target of the next member only, so the later pax linkpath applies
  // to b and not to a.
  std::string bytes = member({.name = "././@LongLink", .type = 'K'}, target + '\0') +
                      member({.name = "a", .type = '2', .linkname = "short"}) +
                      pax_member(pax_rec("linkpath", "pax/target")) +
                      member({.name = "b", .type = '2', .linkname = "short"}) + END;
  walk_result r = walk_bytes(bytes);
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].e.linkname, target);
  EXPECT_EQ(r.items[1].e.linkname, "pax/target");
}

TEST(TarExtensions, PaxMtimeAndSize) {
  // The fractional pax mtime is cut to whole seconds, and the pax size 99 is not applied: the
  // header's 3 is used. The second entry shows that a pax mtime of "0" leaves the header's time in
  // place.
  std::string bytes = pax_member(pax_rec("mtime", "1700000123.75") + pax_rec("size", "99")) +
                      file("a", "abc", 1600000000) + pax_member(pax_rec("mtime", "0")) +
                      file("b", "b", 1600000001) + END;
  walk_result r = walk_bytes(bytes);
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].e.mtime, 1700000123);
  EXPECT_EQ(r.items[0].e.size, 3);
  EXPECT_EQ(r.items[0].data, "abc");
  EXPECT_EQ(r.items[1].e.mtime, 1600000001);
}

TEST(TarExtensions, SkippedMemberTakesItsAttributesAlong) {
  // The pax attributes and path belong to the device member of type 3, which is not delivered.
  // They are dropped with it, so neither the fifo nor "next" inherits them.
  std::string bytes = pax_member(pax_rec("SCHILY.xattr.user.a", "1") + pax_rec("path", "dev/x")) +
                      member({.name = "dev/null", .type = '3'}) + member({.name = "fifo", .type = '6'}) +
                      file("next", "n") + END;
  walk_result r = walk_bytes(bytes);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].e.path, "next");
  EXPECT_TRUE(r.items[0].e.xattrs.empty());
}

TEST(TarExtensions, AttributesKeepBinaryValuesWhole) {
  // Capability and ACL attributes hold NUL bytes; the record length says
  // where the value ends.
  std::string cap("\x01\x00\x00\x02\x00\x20\x00\x00", 8);
  // The value holds NUL bytes, and the first attribute comes from one pax member, the second from
  // another.
  std::string bytes = pax_member(pax_rec("SCHILY.xattr.security.capability", cap)) +
                      pax_member(pax_rec("SCHILY.xattr.user.b", "two")) + file("ping", "elf") + END;
  walk_result r = walk_bytes(bytes);
  ASSERT_EQ(r.items.size(), 1u);
  const auto& x = r.items[0].e.xattrs;
  // The "SCHILY.xattr." prefix is stripped, and records from two separate pax members add up, in
  // order, on the one following entry.
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].name, "security.capability");
  EXPECT_EQ(x[0].value, cap);
  EXPECT_EQ(x[1].name, "user.b");
  EXPECT_EQ(x[1].value, "two");
}

TEST(TarExtensions, PaxRecordsStopAtABadLength) {
  // The record claiming length 900 runs past the data. Parsing stops there, so path keeps its
  // value while the linkpath and mtime after it are lost.
  std::string recs = pax_rec("path", "kept") + "900 linkpath=lost\n" + pax_rec("mtime", "5");
  // A global header's path is not applied to the entry.
  std::string global = pax_member(pax_rec("path", "global/ignored"), 'g');
  walk_result r = walk_bytes(global + pax_member(recs) + member({.name = "a", .type = '2', .linkname = "l"}) + END);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].e.path, "kept");
  EXPECT_EQ(r.items[0].e.linkname, "l");
  EXPECT_EQ(r.items[0].e.mtime, 1700000000);
}

TEST(TarStream, CallbackStopReadsNoFurther) {
  mem_stream m(file("a", "alpha") + file("b", "beta") + END);
  int calls = 0;
  tar_end end = TAR_END_EOF;
  // The callback returns 1 on the first entry. tar_stream returns that value, reports
  // TAR_END_STOPPED, and has read only a's header block.
  int rc = tar_stream(m.fp, [&](const tar_entry&, FILE*) { return ++calls; }, &end);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(end, TAR_END_STOPPED);
  EXPECT_EQ(ftell(m.fp), 512);
}

TEST(TarStream, ReadAndSkip) {
  mem_stream m("abcd");
  char buf[10];
  // A read of zero bytes succeeds with 0, while asking for 10 of the 4 available bytes gives -1.
  EXPECT_EQ(tar_read(m.fp, buf, 0), 0);
  EXPECT_EQ(tar_read(m.fp, buf, 10), -1);

  mem_stream m2(std::string(200000, 'z') + "tail");
  // Zero and negative counts are ignored, and the 200000-byte skip lands exactly on "tail".
  tar_skip(m2.fp, 0);
  tar_skip(m2.fp, -5);
  tar_skip(m2.fp, 200000);
  EXPECT_EQ(tar_read(m2.fp, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "tail");
  tar_skip(m2.fp, 100);  // past the end: quiet
}

// Archives written by the real tools.
class TarTools : public ::testing::Test {
 protected:
  temp_dir tmp;
  std::string src = tmp / "src";
  // longdir is 121 bytes, which fits the 155-byte ustar prefix. longfile adds a 120-byte
  // component, beyond the 100-byte name field, so storing it needs a long-name extension.
  std::string longdir = std::string(60, 'a') + "/" + std::string(60, 'b');
  std::string longfile = longdir + "/" + std::string(120, 'f');

  void SetUp() override {
    make_tree(src, {{"usr/bin/tool", "#!/bin/sh\n"},
                    {longdir + "/short", "prefix me"},
                    {longfile, "long"},
                    {"usr/bin/alias", "->" + std::string(150, 'x')},
                    {"empty/", ""}});
    std::string tool = src + "/usr/bin/tool";
    // The attribute checks below run only where the file system accepts user attributes.
    has_xattrs = setxattr(tool.c_str(), "user.k", "a\0b", 3, 0) == 0;
  }
  bool has_xattrs = false;

  walk_result walk_file(const std::string& path) {
    FILE* fp = fopen(path.c_str(), "rb");
    walk_result r = walk_all(fp);
    fclose(fp);
    return r;
  }

  void expect_tree(const walk_result& r, const std::string& what) {
    EXPECT_EQ(r.end, TAR_END_ZERO_BLOCK) << what;
    const seen* tool = r.find("usr/bin/tool");
    ASSERT_TRUE(tool) << what;
    EXPECT_EQ(tool->data, "#!/bin/sh\n") << what;
    // put_file created the file with mode 0644, and the header mode is expected back unchanged.
    EXPECT_EQ(tool->e.mode, 0644u) << what;
    ASSERT_TRUE(r.find(longdir + "/short")) << what;
    EXPECT_EQ(r.find(longdir + "/short")->data, "prefix me") << what;
    const seen* dir = r.find("empty/");
    ASSERT_TRUE(dir) << what;
    EXPECT_EQ(dir->e.type, TAR_DIR) << what;
  }
};

TEST_F(TarTools, GnuTarFormats) {
  for (std::string format : {"gnu", "posix"}) {
    std::string out = tmp / (format + ".tar");
    // Only the first 60-byte directory is named, and tar descends into it to pick up both "short"
    // and the long file.
    ASSERT_EQ(run_tool({"tar", "--format=" + format, "--xattrs", "-cf", out, "usr", "empty", longdir.substr(0, 60)}, src), 0);
    walk_result r = walk_file(out);
    expect_tree(r, format);
    ASSERT_TRUE(r.find(longfile)) << format;
    EXPECT_EQ(r.find(longfile)->data, "long");
    const seen* alias = r.find("usr/bin/alias");
    ASSERT_TRUE(alias) << format;
    EXPECT_EQ(alias->e.linkname, std::string(150, 'x'));
    // Only the posix archive is checked for the attribute, with its NUL byte intact.
    if (format == "posix" && has_xattrs) {
      const auto& x = r.find("usr/bin/tool")->e.xattrs;
      ASSERT_EQ(x.size(), 1u);
      EXPECT_EQ(x[0].name, "user.k");
      EXPECT_EQ(x[0].value, std::string("a\0b", 3));
    }
  }
}

TEST_F(TarTools, UstarPrefix) {
  std::string out = tmp / "ustar.tar";
  ASSERT_EQ(run_tool({"tar", "--format=ustar", "-cf", out, "usr/bin/tool", "empty", longdir + "/short"}, src), 0);
  std::string bytes = get_file(out);
  // The 60-'a' run in the raw bytes shows that tar stored the long directory inside the ustar
  // header.
  ASSERT_NE(bytes.find(std::string(60, 'a')), std::string::npos);
  expect_tree(walk_bytes(bytes), "ustar");
}

TEST_F(TarTools, Bsdtar) {
  for (std::string format : {"pax", "ustar", "gnutar"}) {
    std::string out = tmp / (format + ".tar");
    std::vector<std::string> files = {"usr/bin/tool", "empty", longdir + "/short"};
    // The 120-byte file name cannot be stored in ustar, so it is left out of that archive.
    if (format != "ustar") files.push_back(longfile);
    std::vector<std::string> argv = {"bsdtar", "--format", format, "--xattrs", "-cf", out};
    argv.insert(argv.end(), files.begin(), files.end());
    ASSERT_EQ(run_tool(argv, src), 0) << format;
    walk_result r = walk_file(out);
    expect_tree(r, "bsdtar " + format);
    if (format != "ustar") {
      EXPECT_TRUE(r.find(longfile)) << format;
    }
    if (format == "pax" && has_xattrs) {
      const auto& x = r.find("usr/bin/tool")->e.xattrs;
      ASSERT_FALSE(x.empty());
      // Only the first attribute's value is compared.
      EXPECT_EQ(x[0].value, std::string("a\0b", 3));
    }
  }
}

}  // namespace
