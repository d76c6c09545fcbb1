#pragma once
// Access tokens: JWTs signed with HS256.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virla::server {

struct TokenClaims {
    std::string sub;    // account id
    std::string email;
    std::string role;   // "authenticated"
    int64_t exp = 0;    // expiry, Unix seconds
    int64_t iat = 0;
    std::string jti;    // the token's own id, "" for none
};

std::string sign_token(const TokenClaims& claims, std::string_view secret);

// The claims of a token signed with this secret, of the HS256 kind and not expired at `now`.
std::optional<TokenClaims> verify_token(std::string_view token, std::string_view secret, int64_t now);

}  // namespace virla::server
