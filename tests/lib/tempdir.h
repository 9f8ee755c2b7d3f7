// A temporary directory per test, removed with everything in it.
#pragma once
#include <cstdlib>
#include <string>
#include <filesystem>

struct temp_dir {
  std::string path;
  temp_dir() {
    char tmpl[] = "/tmp/vorka-test.XXXXXX";
    char* p = mkdtemp(tmpl);
    path = p ? p : "";
  }
  ~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};
