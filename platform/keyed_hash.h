// SHA-256 and the keyed hash HMAC-SHA256 over it, for the proofs of the
// log-on secret (common/log_on.h): each side shows that it holds the secret
// without sending it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using Digest256 = std::array<uint8_t, 32>;

Digest256 sha256(std::string_view data);
Digest256 hmac_sha256(std::string_view key, std::string_view message);
// The digest as 64 lower-case hexadecimal characters.
std::string hex_of(const Digest256& digest);
