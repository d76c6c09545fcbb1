#pragma once
// What the server keeps in PostgreSQL: accounts, refresh tokens, the allow-list tables and
// the cloud-save table.
#include <optional>
#include <set>
#include <string>

#include "server/db.h"

namespace virla::server {

struct Account {
    std::string id;
    std::string email;
    std::string password_hash;
    bool admin = false;
};

enum class RefreshUse { Ok, Unknown, Reused, Failed };

class Store {
public:
    explicit Store(Db& db) : db_(db) {}

    // Creates the tables when missing. "" on success.
    std::string init_schema();

    // A new account (also added to "virla_jugadores" under `name`), or the reason it failed.
    std::string create_account(const std::string& email, const std::string& password_hash, bool admin,
                               const std::string& name, std::string* id_out = nullptr);
    // `failed` (when given) tells a database failure from a missing account.
    std::optional<Account> account_by_email(const std::string& email, bool* failed = nullptr);
    std::optional<Account> account_by_id(const std::string& id, bool* failed = nullptr);
    // The address is in one of the allow-list tables (letter case aside).
    bool allowed(const std::string& email, bool* failed = nullptr);
    // Every address of both allow-list tables, lower-cased; nullopt when the database fails.
    std::optional<std::set<std::string>> allow_list();

    // A new refresh token of `chain` (a fresh chain when empty); "" on failure.
    std::string issue_refresh(const std::string& user_id, std::string chain = "");
    // Marks the token used. A token used before revokes its whole chain. Failed: the database
    // could not be asked, and nothing changed.
    RefreshUse use_refresh(const std::string& token, std::string& user_id, std::string& chain);

    Db& db() { return db_; }

private:
    Db& db_;
};

}  // namespace virla::server
