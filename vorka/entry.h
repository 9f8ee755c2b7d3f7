// The run of vorka from the command line to the exit status.
#pragma once
#include <optional>
#include <string>

constexpr const char* conf_default = "/etc/vorka.conf";
constexpr const char* conf_alternate = "/etc/vorka/vorka.conf";

// The configuration file to read: the given one if any; else primary,
// unless only alternate is readable.
std::string conf_choose(const std::optional<std::string>& given, const char* primary = conf_default,
                        const char* alternate = conf_alternate);

// Calls the operation function of op; 2 for an unknown letter.
int op_dispatch(char op);

// Fills CF from the command line, the configuration file and the defaults:
// -1 when the operation is to run, otherwise the exit status.
int vorka_settings(int argc, char** argv);

// Everything main does after installing the out-of-memory handler.
int vorka_main(int argc, char** argv);
