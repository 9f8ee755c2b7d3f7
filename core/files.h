// Whole-file reads and writes, directories, and root-relative paths.
// None of these print anything.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// The whole file, or nullopt (missing, directory, short read).
std::optional<std::string> aread(const std::string& path);
// Creates or truncates the file and writes all bytes: 0, or -1.
int awrite(const std::string& path, std::string_view data);
// Creates every missing level with mode; existing levels are fine: 0 / -1.
int mkdirp(const std::string& path, mode_t mode);
// Removes path recursively without following links: 0 when gone.
int rmrf(const std::string& path);
// 1 if path (following links) is a directory.
int is_dir(const std::string& path);
// 1 if path names anything (a dangling link exists).
int exists(const std::string& path);
// Writes all of data to the descriptor, retrying short and interrupted
// writes: 0, or -1.
int fd_write_all(int fd, std::string_view data);
// Copies file contents (permissions not copied): 0 / -1.
int cp_file(const std::string& src, const std::string& dst);
// Places a root-relative path under CF.root; absolute paths unchanged.
std::string rootpath(std::string_view p);
// The part after the last "/", or p itself.
std::string_view path_tail(std::string_view p);
// p with exactly one trailing "/" ensured ("" gives "/").
std::string path_slash(std::string_view p);
