// The install-reason rewrite of -D.
#pragma once
#include <string>
#include <string_view>

// desc with blank lines dropped and its REASON section replaced by one
// holding reason, at the place of the old one (appended when there is none).
std::string reason_rewrite(std::string_view desc, int reason);
