// An argv for the command-line code: "vorka" followed by the given words.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct cli_args {
  std::vector<std::string> words;
  std::vector<char*> ptrs;

  explicit cli_args(std::vector<std::string> args) : words(std::move(args)) {
    words.insert(words.begin(), "vorka");
    for (auto& w : words) ptrs.push_back(w.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return ptrs.data(); }
};
