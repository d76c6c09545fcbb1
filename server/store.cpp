/*
 * Keeps accounts, the allow-list and refresh tokens in SQL tables reached through one borrowed Db,
 * and turns query results into plain values. init_schema has to succeed before the other methods
 * find their tables. Addresses are looked up with lower() on both sides, so letter case does not
 * matter. Refresh tokens form chains: use_refresh spends a token and hands back its user and
 * chain, which can be passed to issue_refresh so that the next token joins the same chain.
 */
#include "server/store.h"

#include "server/crypto.h"

namespace virla::server {

namespace {
// Run in order, accounts first, because the refresh and save tables refer to virla_cuentas. IF NOT
// EXISTS lets the list run again on a database that already has the tables; it does not alter an
// existing table.
const char* SCHEMA[] = {
    "CREATE TABLE IF NOT EXISTS virla_cuentas ("
    " id text PRIMARY KEY, email text NOT NULL, clave text NOT NULL,"
    " admin boolean NOT NULL DEFAULT false, creada timestamptz NOT NULL DEFAULT now())",
    "CREATE UNIQUE INDEX IF NOT EXISTS virla_cuentas_email ON virla_cuentas (lower(email))",
    "CREATE TABLE IF NOT EXISTS virla_refrescos ("
    " hash text PRIMARY KEY, user_id text NOT NULL REFERENCES virla_cuentas(id) ON DELETE CASCADE,"
    " cadena text NOT NULL, usado boolean NOT NULL DEFAULT false, creado timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX IF NOT EXISTS virla_refrescos_cadena ON virla_refrescos (cadena)",
    "CREATE TABLE IF NOT EXISTS virla_invitados ("
    " email text PRIMARY KEY, nombre text NOT NULL DEFAULT '', agregado timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE IF NOT EXISTS virla_jugadores ("
    " email text PRIMARY KEY, nombre text NOT NULL DEFAULT '', agregado timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE IF NOT EXISTS virla_partidas ("
    " user_id text NOT NULL REFERENCES virla_cuentas(id) ON DELETE CASCADE,"
    " ranura integer NOT NULL CHECK (ranura BETWEEN 1 AND 5), guardada bigint NOT NULL DEFAULT 0,"
    " datos json NOT NULL DEFAULT '{}', PRIMARY KEY (user_id, ranura))",
};

// Reads columns by position, so a query passed here must select id, email, clave, admin in that
// order. Both a failed query and no row give nullopt; only `failed` separates them.
std::optional<Account> account_row(const DbResult& r, bool* failed) {
    if (failed) *failed = !r.ok;
    if (!r.ok || r.rows.empty()) return std::nullopt;
    const auto& row = r.rows[0];
    return Account{row[0].value_or(""), row[1].value_or(""), row[2].value_or(""), row[3].value_or("f") == "t"};
}
}  // namespace

std::string Store::init_schema() {
    for (const char* sql : SCHEMA) {
        DbResult r = db_.exec(sql);
        if (!r.ok) return r.error;
    }
    return "";
}

std::string Store::create_account(const std::string& email, const std::string& password_hash, bool admin,
                                  const std::string& name, std::string* id_out) {
    if (email.empty() || email.find('@') == std::string::npos) return "correo inválido";
    if (password_hash.empty()) return "no se pudo calcular la clave";
    std::string id = random_uuid();
    if (id.empty()) return "sin fuente de azar";
    DbResult r = db_.exec("INSERT INTO virla_cuentas (id, email, clave, admin) VALUES ($1, $2, $3, $4)",
                          {id, email, password_hash, std::string(admin ? "t" : "f")});
    if (!r.ok) return r.sqlstate == "23505" ? "ya existe una cuenta con ese correo" : r.error;
    // An address already in this table keeps its row and name, and the insert still counts as a
    // success.
    r = db_.exec("INSERT INTO virla_jugadores (email, nombre) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                 {email, name});
    if (!r.ok) return r.error;
    if (id_out) *id_out = id;
    return "";
}

std::optional<Account> Store::account_by_email(const std::string& email, bool* failed) {
    return account_row(
        db_.exec("SELECT id, email, clave, admin FROM virla_cuentas WHERE lower(email) = lower($1)", {email}),
        failed);
}

std::optional<Account> Store::account_by_id(const std::string& id, bool* failed) {
    return account_row(db_.exec("SELECT id, email, clave, admin FROM virla_cuentas WHERE id = $1", {id}), failed);
}

// The outer SELECT yields one row or none, so the presence of a row is the answer. A database
// failure also returns false.
bool Store::allowed(const std::string& email, bool* failed) {
    DbResult r = db_.exec(
        "SELECT 1 WHERE EXISTS (SELECT 1 FROM virla_invitados WHERE lower(email) = lower($1))"
        " OR EXISTS (SELECT 1 FROM virla_jugadores WHERE lower(email) = lower($1))",
        {email});
    if (failed) *failed = !r.ok;
    return r.ok && !r.rows.empty();
}

std::optional<std::set<std::string>> Store::allow_list() {
    DbResult r = db_.exec("SELECT lower(email) FROM virla_invitados UNION SELECT lower(email) FROM virla_jugadores");
    if (!r.ok) return std::nullopt;
    std::set<std::string> out;
    for (const auto& row : r.rows)
        if (!row.empty() && row[0]) out.insert(*row[0]);
    return out;
}

// Only the hash is stored, so the returned token cannot be read back from the table later.
std::string Store::issue_refresh(const std::string& user_id, std::string chain) {
    std::string token = random_hex(32);
    if (token.empty()) return "";
    if (chain.empty()) chain = random_hex(16);
    DbResult r = db_.exec("INSERT INTO virla_refrescos (hash, user_id, cadena) VALUES ($1, $2, $3)",
                          {sha256_hex(token), user_id, chain});
    return r.ok ? token : "";
}

RefreshUse Store::use_refresh(const std::string& token, std::string& user_id, std::string& chain) {
    std::string hash = sha256_hex(token);
    // Test and mark are one statement, so when two requests bring the same token at once, only one
    // gets a row back and Ok.
    DbResult r = db_.exec(
        "UPDATE virla_refrescos SET usado = true WHERE hash = $1 AND NOT usado RETURNING user_id, cadena", {hash});
    if (!r.ok) return RefreshUse::Failed;
    if (!r.rows.empty()) {
        user_id = r.rows[0][0].value_or("");
        chain = r.rows[0][1].value_or("");
        return RefreshUse::Ok;
    }
    // No row was updated: the hash is either absent or already used, and this query tells which.
    r = db_.exec("SELECT cadena FROM virla_refrescos WHERE hash = $1", {hash});
    if (!r.ok) return RefreshUse::Failed;
    if (r.rows.empty()) return RefreshUse::Unknown;
    // Marks the whole chain, so its newest, still unused token stops working too.
    if (!db_.exec("UPDATE virla_refrescos SET usado = true WHERE cadena = $1", {r.rows[0][0].value_or("")}).ok)
        return RefreshUse::Failed;
    return RefreshUse::Reused;
}

}  // namespace virla::server
