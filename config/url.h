// Mirror URLs from Server templates.
#pragma once
#include <string>

// Expands "$repo" and "$arch", drops trailing "/", appends "/" + file.
std::string expand_url(const std::string& tmpl, const std::string& repo,
                       const std::string& arch, const std::string& file);
