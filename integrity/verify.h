// Digest and OpenPGP signature checks. Signatures are checked by an
// external verifier (sqv, or gpgv when sqv is not installed) against a
// keyring file found under CF.gpgdir or /usr/share/vorka/keyrings.
#pragma once
#include <string>
#include <string_view>

#include "pkgdb/pkg.h"

// 1 when p.sha256sum is empty or equals the file's digest (case-insensitive);
// 0 when the file cannot be read, or on a mismatch after warning
// "<name>: sha256 mismatch".
int verify_sha(const pkg& p, const std::string& path);

// Checks the data file against a signature text: Base64 of the binary
// signature, or an ASCII-armored one. 0 when it verifies, -1 otherwise
// (also for an empty text). The signature goes through an exclusively
// created owner-only temporary file that is always removed.
int sig_verify(const std::string& path, std::string_view sig);

// Checks the data file against a detached signature file on disk: 0 / -1.
int sig_verify_file(const std::string& path, const std::string& sigpath);

// Finds a keyring and runs the verifier: 0 when the signature verifies,
// -1 on any failure (warns when no keyring or no verifier exists).
int run_verify(const std::string& path, const std::string& sigpath);

// The keyring file to verify against, or "" when there is none.
std::string find_keyring();
