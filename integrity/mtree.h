// Digests recorded in a package's .MTREE text.
#pragma once
#include <string>
#include <string_view>

// 1 when the first "./<path>" line of mtree carries "sha256digest=", with the
// rest of that line stored in *digest_out (when given); 0 otherwise, with
// *digest_out emptied.
int mtree_check(std::string_view mtree, std::string_view path, std::string* digest_out);
