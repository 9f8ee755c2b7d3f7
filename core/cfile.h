// A stdio stream that closes itself.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

// The fclose result is dropped here, so writers that need it release the stream and close it
// themselves.
struct cfile_closer {
  void operator()(FILE* f) const { std::fclose(f); }
};
using cfile = std::unique_ptr<FILE, cfile_closer>;

inline cfile cfile_open(const std::string& path, const char* mode) {
  return cfile(std::fopen(path.c_str(), mode));
}
