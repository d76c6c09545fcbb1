#pragma once
// The account file "cuenta.cfg": the signed-in e-mail and the session's refresh token.
// The token never lies in the file in clear: it is sealed (AES-256-GCM) with a key kept in
// a file of its own, readable by the user only, outside the data folder. A token that
// cannot be opened again (no key, another key, a damaged text) reads as no token.
#include <string>

namespace virla {

class AccountFile {
public:
    static constexpr const char* FILE_NAME = "cuenta.cfg";
    static constexpr const char* SECTION = "cuenta";
    static constexpr const char* KEY_FILE = "cuenta.key";

    struct Account {
        std::string email;
        std::string refresh_token;
    };

    // "cuenta.cfg" in the per-user data folder.
    static std::string default_path();
    // "cuenta.key" in the per-user configuration folder ($XDG_CONFIG_HOME/virla, else
    // ~/.config/virla): not the data folder, so a copy of the saves carries no key.
    static std::string default_key_path();

    AccountFile();
    AccountFile(std::string path, std::string key_path);

    const std::string& path() const { return path_; }
    const std::string& key_path() const { return key_path_; }

    // False when the file cannot be read; a sealed token that does not open reads as "".
    bool read(Account* out) const;
    // "" on success, else the reason. Makes the key on first use; when no key can be kept
    // the token is left out (the e-mail is still written).
    std::string write(const Account& account) const;
    void remove() const;

    // The sealed form of a text and back (exposed for the tests of the format).
    std::string seal(const std::string& plain, std::string* error = nullptr) const;
    bool open(const std::string& sealed, std::string* plain) const;

private:
    // The 32-byte key; made (mode 0600, folder 0700) when missing and `make` is set.
    bool key_(std::string* key, bool make, std::string* error) const;

    std::string path_;
    std::string key_path_;
};

}  // namespace virla
