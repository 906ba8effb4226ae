// The libsodium primitives of the access model: random codes and secrets from its CSPRNG, SHA-256.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orvessa {

// Initialises libsodium once per process (thread-safe); throws when the library cannot start.
void ensure_sodium();

// prefix followed by `length` characters drawn uniformly from A-Z and 0-9.
std::string random_code(std::string_view prefix, size_t length);
// `bytes` random bytes written as hexadecimal (lower case unless asked otherwise).
std::string random_hex(size_t bytes, bool upper_case = false);

// SHA-256 of the bytes as 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

}  // namespace orvessa
