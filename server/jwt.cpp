/*
 * Builds and checks tokens of three base64url parts, header.body.signature. Signing computes an
 * HMAC over the first two parts as encoded text. Verifying recomputes it over the same characters
 * of the received token and parses the JSON only after the two match, so both sides must use the
 * same secret.
 */
#include "server/jwt.h"

#include "core/util/json.h"
#include "server/crypto.h"

namespace virla::server {

std::string sign_token(const TokenClaims& c, std::string_view secret) {
    static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    Json body = {{"sub", c.sub}, {"email", c.email}, {"role", c.role}, {"aud", "authenticated"},
                 {"iat", c.iat}, {"exp", c.exp}};
    // Left out when empty; verify_token then leaves the field empty too, so the claims survive the
    // round trip.
    if (!c.jti.empty()) body["jti"] = c.jti;
    std::string signing = header + "." + base64url_encode(body.dump());
    return signing + "." + base64url_encode(hmac_sha256(secret, signing));
}

std::optional<TokenClaims> verify_token(std::string_view token, std::string_view secret, int64_t now) {
    if (token.size() > 8192) return std::nullopt;
    auto d1 = token.find('.');
    if (d1 == std::string_view::npos) return std::nullopt;
    auto d2 = token.find('.', d1 + 1);
    // Exactly two dots are accepted: a third one would leave it unclear where the signature
    // starts.
    if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos) return std::nullopt;
    std::string_view signing = token.substr(0, d2);
    auto sig = base64url_decode(token.substr(d2 + 1));
    if (!sig || !equal_constant_time(*sig, hmac_sha256(secret, signing))) return std::nullopt;
    auto head = base64url_decode(token.substr(0, d1));
    auto body = base64url_decode(token.substr(d1 + 1, d2 - d1 - 1));
    if (!head || !body) return std::nullopt;
    Json h = Json::parse(*head, nullptr, false);
    Json b = Json::parse(*body, nullptr, false);
    // A missing "alg" falls back to null, which differs from "HS256" and is refused. Text that is
    // not JSON parses to a discarded value, which is no object and ends here as well.
    if (!h.is_object() || h.value("alg", Json()) != "HS256" || !b.is_object()) return std::nullopt;
    TokenClaims c;
    if (!b.contains("sub") || !b["sub"].is_string() || !b.contains("exp") || !b["exp"].is_number_integer())
        return std::nullopt;
    c.sub = b["sub"].get<std::string>();
    c.exp = b["exp"].get<int64_t>();
    if (b.contains("email") && b["email"].is_string()) c.email = b["email"].get<std::string>();
    if (b.contains("role") && b["role"].is_string()) c.role = b["role"].get<std::string>();
    if (b.contains("iat") && b["iat"].is_number_integer()) c.iat = b["iat"].get<int64_t>();
    if (b.contains("jti") && b["jti"].is_string()) c.jti = b["jti"].get<std::string>();
    // With exp 1000 a token passes at 999 and is refused at 1000.
    if (c.sub.empty() || now >= c.exp) return std::nullopt;
    return c;
}

}  // namespace virla::server
