// The command line of vorka: options into CF, and the per-operation fix-up.
#pragma once
#include <optional>
#include <string>

enum class parse_result {
  run,           // CF is filled; go on with the operation
  version,       // -V met: print the version line, exit 0
  help,          // -h met: print the help text, exit 0
  usage_error,   // the option parser complained: help text on stderr, exit 2
  no_operation,  // no operation letter given: exit 2
};

// Applies every option of argv to CF (which the caller has cleared) and
// appends the targets in command-line order. Stops at once at -V or -h.
// The last --config argument is left in config (untouched if none).
// Resets the option parser itself, so it may be called repeatedly.
parse_result parse_args(int argc, char** argv, std::optional<std::string>& config);

// Clears or moves the fields whose letter means something else in CF.op.
// For -D without --asdeps or --asexplicit the run ends with status 1.
void op_fixup();
