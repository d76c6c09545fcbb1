/*
 * Wraps OpenSSL for hashing, signing and random values, and adds the text forms they are stored
 * in. Random values start in random_bytes, and its empty result on failure is passed up through
 * random_hex, random_uuid and hash_password, so callers must check for "". hash_password and
 * verify_password share pbkdf2 and the base64url pair, and the stored text carries all that is
 * needed to repeat the hash.
 */
#include "server/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <charconv>

namespace virla::server {

namespace {
// The position of a character is its six-bit value; b64_value is the inverse and must change
// together with it.
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int b64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// Gives 32 raw bytes, the output size of SHA-256, or "" when OpenSSL refuses.
std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
    std::string out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), 32, reinterpret_cast<unsigned char*>(out.data())) != 1)
        return "";
    return out;
}

// Lower-case hex of raw bytes.
std::string to_hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The loop variable is unsigned because a negative char would index outside the digits.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

// Three bytes become four characters, and no "=" padding is written: a last single byte gives two
// characters, a last pair three. "Ma" becomes "TWE", from the values 19, 22 and 4.
std::string base64url_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += B64[(v >> 18) & 63];
        out += B64[(v >> 12) & 63];
        out += B64[(v >> 6) & 63];
        out += B64[v & 63];
    }
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += B64[(v >> 18) & 63];
        out += B64[(v >> 12) & 63];
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += B64[(v >> 18) & 63];
        out += B64[(v >> 12) & 63];
        out += B64[(v >> 6) & 63];
    }
    return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    // One character left over after groups of four carries six bits, too few for a byte, so no
    // encoder produces it.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = b64_value(c);
        if (v < 0) return std::nullopt;
        // At most 12 bits are pending here, so older bits shifted out of the top were already
        // written. "TWE" brings 18 bits: two bytes go out and the last two bits are dropped.
        // Padding is refused, as "=" has no value.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// The result is 32 raw bytes, not hex, and may contain zero bytes.
std::string hmac_sha256(std::string_view key, std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &len))
        return "";
    return std::string(reinterpret_cast<char*>(md), len);
}

std::string sha256_hex(std::string_view data) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
    return to_hex(std::string_view(reinterpret_cast<const char*>(md), sizeof md));
}

// Different lengths return at once; only the contents are compared in constant time.
bool equal_constant_time(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string random_bytes(size_t n) {
    std::string out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) return "";
    return out;
}

std::string random_hex(size_t bytes) {
    std::string raw = random_bytes(bytes);
    if (raw.empty()) return "";
    return to_hex(raw);
}

// Sixteen bytes give 32 hex digits. Digit 12 is set to the version, 4, and digit 16 to the
// variant, keeping its two low random bits: 'e' is 14, 14 & 3 is 2, so it becomes 'a'.
std::string random_uuid() {
    std::string h = random_hex(16);
    if (h.empty()) return "";
    h[12] = '4';
    h[16] = "89ab"[(h[16] >= 'a' ? h[16] - 'a' + 10 : h[16] - '0') & 3];
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

// A new salt each time makes equal passwords give different texts.
std::string hash_password(std::string_view password, int iterations) {
    std::string salt = random_bytes(16);
    if (salt.empty() || iterations < 1) return "";
    std::string dk = pbkdf2(password, salt, iterations);
    if (dk.empty()) return "";
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + base64url_encode(salt) + "$" +
           base64url_encode(dk);
}

// A malformed stored text gives false, just like a wrong password. The iteration count comes from
// the text, so hashes made with another count still verify.
bool verify_password(std::string_view password, std::string_view stored) {
    constexpr std::string_view tag = "pbkdf2-sha256$";
    if (stored.substr(0, tag.size()) != tag) return false;
    stored.remove_prefix(tag.size());
    auto d1 = stored.find('$');
    if (d1 == std::string_view::npos) return false;
    auto d2 = stored.find('$', d1 + 1);
    if (d2 == std::string_view::npos) return false;
    int iterations = 0;
    auto [p, ec] = std::from_chars(stored.data(), stored.data() + d1, iterations);
    // The number must reach right up to the '$', so "600000x" is refused. The upper bound limits
    // how long one check can take.
    if (ec != std::errc() || p != stored.data() + d1 || iterations < 1 || iterations > 10'000'000) return false;
    auto salt = base64url_decode(stored.substr(d1 + 1, d2 - d1 - 1));
    auto want = base64url_decode(stored.substr(d2 + 1));
    if (!salt || !want || want->empty()) return false;
    std::string got = pbkdf2(password, *salt, iterations);
    // A stored hash that is not 32 bytes long fails on the length comparison.
    return !got.empty() && equal_constant_time(got, *want);
}

}  // namespace virla::server
