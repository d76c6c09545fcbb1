#pragma once
// Hashes, signatures and random values of the server (OpenSSL underneath).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virla::server {

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

std::string hmac_sha256(std::string_view key, std::string_view data);
std::string sha256_hex(std::string_view data);
// Compares without leaking where the first difference is.
bool equal_constant_time(std::string_view a, std::string_view b);

// Cryptographically random bytes; "" when the generator fails.
std::string random_bytes(size_t n);
std::string random_hex(size_t bytes);
// A random version-4 UUID in its text form.
std::string random_uuid();

// Salted slow hash: "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64url parts).
inline constexpr int PASSWORD_ITERATIONS = 600000;
std::string hash_password(std::string_view password, int iterations = PASSWORD_ITERATIONS);
bool verify_password(std::string_view password, std::string_view stored);

}  // namespace virla::server
