/*
 * Stores the account's email and refresh token in a config file, with the token encrypted by
 * AES-256-GCM under a key kept in a separate file. `write` passes the token through `seal`, and
 * `read` passes it back through `open`; both get the key from `key_`, but only sealing may create
 * it. Losing the key therefore costs the stored token, not the email. Emscripten builds have no
 * key, so there the token is never written and only the email is kept.
 */
#include "game/services/account_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "engine/io/config_file.h"
#include "engine/io/files.h"
#include "engine/platform/platform.h"

#ifndef __EMSCRIPTEN__
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

namespace virla {

namespace fs = std::filesystem;

#ifndef __EMSCRIPTEN__
namespace {

// Marks the format of a sealed text; `open` refuses anything that does not begin with it.
constexpr const char* SEAL_PREFIX = "v1:";
// AES-256 takes a 32-byte key; the IV and tag lengths are those usual for GCM. `open` cuts the
// text up by these sizes, so changing one makes tokens already stored unreadable.
constexpr size_t KEY_BYTES = 32;
constexpr size_t IV_BYTES = 12;
constexpr size_t TAG_BYTES = 16;

std::string to_hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Read as unsigned, because a negative `char` would give a negative index into the digits.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Accepts lower case only, matching what `to_hex` writes.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// After a failure `bytes` may hold the part decoded so far.
bool from_hex(const std::string& text, std::string* bytes) {
    if (text.size() % 2 != 0) return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "4f" becomes 4 * 16 + 15 = 79.
        bytes->push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

}  // namespace
#endif

std::string AccountFile::default_path() { return (fs::path(platform::user_data_dir()) / FILE_NAME).string(); }

// A variable that is set but empty counts as unset. With neither one the path is empty, which
// `key_` reports as an error.
std::string AccountFile::default_key_path() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".config";
    else
        return "";
    return (base / "virla" / KEY_FILE).string();
}

AccountFile::AccountFile() : AccountFile(default_path(), default_key_path()) {}

AccountFile::AccountFile(std::string path, std::string key_path)
    : path_(std::move(path)), key_path_(std::move(key_path)) {}

// Reads the key, or makes one if `make` is set and the file cannot be read. `*key` is set only on
// success, and `error` may be null.
bool AccountFile::key_(std::string* key, bool make, std::string* error) const {
#ifdef __EMSCRIPTEN__
    (void)key;
    (void)make;
    if (error) *error = "sin almacén de claves";
    return false;
#else
    if (key_path_.empty()) {
        if (error) *error = "sin carpeta para la clave";
        return false;
    }
    std::string text;
    if (read_text_file(key_path_, &text)) {
        // A key of the wrong length is reported, not replaced: a new key could not open what the
        // old one sealed.
        if (text.size() == KEY_BYTES) {
            *key = text;
            return true;
        }
        if (error) *error = "clave dañada";
        return false;
    }
    // Opening stops here, since a key made now could not fit an existing token.
    if (!make) {
        if (error) *error = "sin clave";
        return false;
    }
    std::error_code ec;
    const fs::path dir = fs::path(key_path_).parent_path();
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    std::string fresh(KEY_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), int(KEY_BYTES)) != 1) {
        if (error) *error = "sin azar para la clave";
        return false;
    }
    // Made only by us, readable by us only; never replaces a key that appeared meanwhile.
    int fd = ::open(key_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "no se pudo crear la clave";
        return false;
    }
    // The key counts as made only when all bytes are written and flushed to disk. Otherwise the
    // file is deleted, as a partial key would be refused as damaged on each later run.
    const bool ok = ::write(fd, fresh.data(), fresh.size()) == ssize_t(fresh.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(key_path_.c_str());
        if (error) *error = "no se pudo escribir la clave";
        return false;
    }
    *key = fresh;
    return true;
#endif
}

// The result is the prefix, then IV, encrypted text and tag in hex. A token of 10 bytes gives 3 +
// 2 * (12 + 10 + 16) = 79 characters. An empty result means failure.
std::string AccountFile::seal(const std::string& plain, std::string* error) const {
#ifdef __EMSCRIPTEN__
    (void)plain;
    if (error) *error = "sin almacén de claves";
    return "";
#else
    std::string key;
    if (!key_(&key, true, error)) return "";
    // A new IV for each call, because GCM must not use the same one twice under one key. It is no
    // secret and travels at the front of the result.
    std::string iv(IV_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), int(IV_BYTES)) != 1) {
        if (error) *error = "sin azar";
        return "";
    }
    // GCM does not pad, so the encrypted text is as long as the plain one.
    std::string out(plain.size(), '\0');
    std::string tag(TAG_BYTES, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                        reinterpret_cast<const unsigned char*>(key.data()),
                                        reinterpret_cast<const unsigned char*>(iv.data())) == 1;
    // Each step runs only if the ones before succeeded, and the context is freed either way.
    ok = ok && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                 reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len) == 1;
    // The tag exists only after the final step.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(TAG_BYTES), tag.data()) == 1;
    if (ctx) EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        if (error) *error = "no se pudo cifrar";
        return "";
    }
    return std::string(SEAL_PREFIX) + to_hex(iv + out + tag);
#endif
}

// Gives false for a wrong prefix, bad hex, a missing key or a failed tag check, without saying
// which; `plain` is then unchanged.
bool AccountFile::open(const std::string& sealed, std::string* plain) const {
#ifdef __EMSCRIPTEN__
    (void)sealed;
    (void)plain;
    return false;
#else
    const std::string prefix = SEAL_PREFIX;
    std::string bytes;
    if (sealed.rfind(prefix, 0) != 0 || !from_hex(sealed.substr(prefix.size()), &bytes)) return false;
    // Also keeps the length of `body` below from wrapping round. Exactly 28 bytes is allowed and
    // stands for an empty text.
    if (bytes.size() < IV_BYTES + TAG_BYTES) return false;
    std::string key;
    if (!key_(&key, false, nullptr)) return false;
    const std::string iv = bytes.substr(0, IV_BYTES);
    std::string tag = bytes.substr(bytes.size() - TAG_BYTES);
    const std::string body = bytes.substr(IV_BYTES, bytes.size() - IV_BYTES - TAG_BYTES);
    std::string out(body.size(), '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                        reinterpret_cast<const unsigned char*>(key.data()),
                                        reinterpret_cast<const unsigned char*>(iv.data())) == 1;
    ok = ok && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                                 reinterpret_cast<const unsigned char*>(body.data()), int(body.size())) == 1;
    // The expected tag must be set before the final step, which compares it. Until then the
    // decrypted bytes are unverified, so they are handed out only after that step succeeds.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(TAG_BYTES), tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
    if (ctx) EVP_CIPHER_CTX_free(ctx);
    if (!ok) return false;
    *plain = out;
    return true;
#endif
}

bool AccountFile::read(Account* out) const {
    ConfigFile file(path_);
    // `load` returns an error text, empty on success. On failure `out` is left as it was.
    if (!file.load().empty()) return false;
    *out = {};
    if (auto v = file.get(SECTION, "email"); v && std::holds_alternative<std::string>(*v))
        out->email = std::get<std::string>(*v);
    // A token that is missing, not a string or cannot be opened leaves the field empty, and the
    // read still succeeds. Callers must be ready for an email without a token.
    if (auto v = file.get(SECTION, "refresh_token"); v && std::holds_alternative<std::string>(*v)) {
        std::string token;
        if (open(std::get<std::string>(*v), &token)) out->refresh_token = token;
    }
    return true;
}

// Returns an empty string on full success. A message can also mean that the file was saved but
// without the token, because sealing failed.
std::string AccountFile::write(const Account& account) const {
    ConfigFile file(path_);
    file.set(SECTION, "email", account.email);
    std::string why;
    if (!account.refresh_token.empty()) {
        std::string sealed = seal(account.refresh_token, &why);
        // If sealing fails the entry is left out; the plain token is never written in its place.
        if (!sealed.empty()) file.set(SECTION, "refresh_token", sealed);
    }
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    // A failed save is reported ahead of a sealing problem, since then nothing was stored as
    // asked.
    if (std::string err = file.save(); !err.empty()) return err;
    return why.empty() ? "" : "la sesión no se guarda: " + why;
}

// Errors are ignored, so a file already gone is no problem. The key file stays and serves the next
// `write`.
void AccountFile::remove() const {
    std::error_code ec;
    fs::remove(path_, ec);
}

}  // namespace virla
