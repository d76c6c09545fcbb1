/*
 * Builds one SQL statement per select or delete and one per inserted row, runs it through Db and
 * turns the result into a status and a JSON body. Column indexes become names through the
 * TableDef, while values collect in a list whose size gives each its $n. Cells are matched to
 * columns by position, so the same column list must write the SQL and read the rows. Inserts share
 * one transaction, and an exit after BEGIN has to end it.
 */
#include "server/rest_sql.h"

#include <cstdlib>

#include "core/util/log.h"

namespace virla::server {

namespace {
RestAnswer message(int status, const std::string& text) { return {status, Json{{"message", text}}.dump()}; }

// The first match wins: 23505, a unique violation, must come before the general class 23, or a
// duplicate key would answer 400 instead of 409.
int status_of(const DbResult& r) {
    if (r.sqlstate == "23505") return 409;
    if (r.sqlstate == "42501") return 403;
    if (r.sqlstate.rfind("22", 0) == 0 || r.sqlstate.rfind("23", 0) == 0) return 400;
    return 500;
}

// The database's own words go to the log only; the client gets a fixed text.
RestAnswer db_failure(const DbResult& r) {
    log::warning("[servidor] la base rechazó una consulta (" + (r.sqlstate.empty() ? std::string("sin código") : r.sqlstate) +
                 "): " + r.error);
    // Class 08 is a lost or failed connection and 57 an operator's intervention, such as a
    // shutdown. They leave before status_of(), which would make them a 500.
    if (r.sqlstate.empty() || r.sqlstate.rfind("08", 0) == 0 || r.sqlstate.rfind("57", 0) == 0)
        return {503, Json{{"message", SERVICE_DOWN}}.dump()};
    int status = status_of(r);
    const char* text = status == 409   ? "ya existe una fila con esa clave"
                       : status == 403 ? "permiso denegado"
                       : status == 400 ? "valor inválido"
                                       : "error interno";
    return {status, Json{{"message", text}, {"code", r.sqlstate}}.dump()};
}

// For a time, to_json() makes a JSON string and #>> '{}' takes its text without the quotes.
std::string column_list(const TableDef& t, const std::vector<int>& cols) {
    std::string out;
    for (int c : cols) {
        if (!out.empty()) out += ", ";
        const ColumnDef& col = t.columns[size_t(c)];
        // Times as ISO 8601 text.
        if (col.type == ColumnType::Time) out += std::string("to_json(") + col.name + ") #>> '{}'";
        else out += col.name;
    }
    return out;
}

// The column type decides the JSON kind: the text "42" becomes the number 42 in an Integer column
// and stays a string in a Text one. SQL NULL becomes JSON null.
Json cell(const ColumnDef& col, const DbValue& v) {
    if (!v) return Json();
    switch (col.type) {
        case ColumnType::Integer: return std::strtoll(v->c_str(), nullptr, 10);
        case ColumnType::Json: return Json::parse(*v, nullptr, false);
        default: return *v;
    }
}

// `cols` must be the list given to column_list() for this statement, as cell i is named after
// cols[i]. No rows gives [].
Json rows_json(const TableDef& t, const std::vector<int>& cols, const DbResult& r) {
    Json out = Json::array();
    for (const auto& row : r.rows) {
        Json obj = Json::object();
        for (size_t i = 0; i < cols.size() && i < row.size(); ++i)
            obj[t.columns[size_t(cols[i])].name] = cell(t.columns[size_t(cols[i])], row[i]);
        out.push_back(std::move(obj));
    }
    return out;
}

// "WHERE a = $1 AND b = $2", with the owner's column first for owned tables.
std::string where(const RestQuery& q, const std::string& owner, std::vector<DbValue>& params) {
    std::string sql;
    auto add = [&](int col, const std::string& value) {
        // Pushed before the size is read, so the first value gets $1. A list already holding two
        // values would go on at $3.
        params.emplace_back(value);
        sql += sql.empty() ? " WHERE " : " AND ";
        sql += std::string(q.table->columns[size_t(col)].name) + " = $" + std::to_string(params.size());
    };
    // A filter on the owner column does not replace this condition: both are joined with AND, so
    // asking for another account's rows matches nothing.
    if (q.table->owner >= 0) add(q.table->owner, owner);
    for (const auto& [col, value] : q.filters) add(col, value);
    return sql;
}

// A JSON value as the parameter text of its column; false when the kind does not fit.
bool param_of(const ColumnDef& col, const Json& v, DbValue& out) {
    // Null passes for every type; a NOT NULL column then refuses it in the database, which
    // db_failure() answers with 400.
    if (v.is_null()) {
        out.reset();
        return true;
    }
    switch (col.type) {
        case ColumnType::Integer:
            // Goes by how the number was written: 3 passes, 3.0 does not.
            if (!v.is_number_integer()) return false;
            out = v.dump();
            return true;
        case ColumnType::Json: out = v.dump(); return true;
        default:
            // PostgreSQL text holds no NUL; it would cut the value short.
            if (!v.is_string() || v.get_ref<const std::string&>().find('\0') != std::string::npos) return false;
            out = v.get<std::string>();
            return true;
    }
}
}  // namespace

RestAnswer rest_select(Db& db, const RestQuery& q, const std::string& owner) {
    // The table is dereferenced unchecked, so `q` must have been parsed with success.
    const TableDef& t = *q.table;
    std::vector<DbValue> params;
    std::string sql = "SELECT " + column_list(t, q.select) + " FROM " + t.name + where(q, owner, params);
    for (size_t i = 0; i < q.order.size(); ++i) {
        sql += i == 0 ? " ORDER BY " : ", ";
        sql += std::string(t.columns[size_t(q.order[i].first)].name) + (q.order[i].second ? " DESC" : " ASC");
    }
    DbResult r = db.exec(sql, params);
    if (!r.ok) return db_failure(r);
    return {200, rows_json(t, q.select, r).dump()};
}

RestAnswer rest_insert(Db& db, const RestQuery& q, const std::string& body, const Prefer& prefer,
                       const std::string& owner) {
    const TableDef& t = *q.table;
    RowsBody rows = parse_rows_body(t, body, q.columns);
    if (!rows.ok) return message(rows.status, rows.message);
    std::vector<int> all;
    for (size_t i = 0; i < t.columns.size(); ++i) all.push_back(int(i));

    // All rows go in or none. Each return between here and COMMIT needs a ROLLBACK, or the next
    // request on this connection would run inside the open transaction.
    if (DbResult begin = db.exec("BEGIN"); !begin.ok) return db_failure(begin);
    Json answer = Json::array();
    for (auto& row : rows.rows) {
        if (t.owner >= 0) {
            bool named = false;
            for (const auto& [col, value] : row) {
                if (col != t.owner) continue;
                named = true;
                // A null owner is refused too, as it is not a string.
                if (!value.is_string() || value.get<std::string>() != owner) {
                    db.exec("ROLLBACK");
                    return message(403, "solo se pueden escribir filas propias");
                }
            }
            if (!named) row.emplace_back(t.owner, owner);
        }
        // Fresh for each row: rows may name different columns, and numbering restarts at $1.
        std::vector<DbValue> params;
        std::string cols, values, updates;
        for (const auto& [col, value] : row) {
            const ColumnDef& c = t.columns[size_t(col)];
            DbValue p;
            if (!param_of(c, value, p)) {
                db.exec("ROLLBACK");
                return message(400, std::string("valor inválido para ") + c.name);
            }
            params.push_back(std::move(p));
            if (!cols.empty()) cols += ", ", values += ", ";
            cols += c.name;
            values += "$" + std::to_string(params.size());
            bool in_key = false;
            for (int k : t.key) in_key = in_key || k == col;
            // Key columns stay out of the update. With key a and a row naming a and b, `updates`
            // is "b = EXCLUDED.b", EXCLUDED being the row that was offered.
            if (!in_key) updates += std::string(updates.empty() ? "" : ", ") + c.name + " = EXCLUDED." + c.name;
        }
        std::string sql = std::string("INSERT INTO ") + t.name + " (" + cols + ") VALUES (" + values + ")";
        // A row of key columns only leaves nothing to SET, which would be invalid SQL, so merging
        // becomes DO NOTHING. Without a resolution a duplicate fails the whole request with 409.
        if (prefer.resolution == Prefer::Resolution::IgnoreDuplicates ||
            (prefer.resolution == Prefer::Resolution::MergeDuplicates && updates.empty())) {
            sql += " ON CONFLICT DO NOTHING";
        } else if (prefer.resolution == Prefer::Resolution::MergeDuplicates) {
            std::string key;
            for (int k : t.key) key += std::string(key.empty() ? "" : ", ") + t.columns[size_t(k)].name;
            sql += " ON CONFLICT (" + key + ") DO UPDATE SET " + updates;
        }
        if (prefer.representation) sql += " RETURNING " + column_list(t, all);
        DbResult r = db.exec(sql, params);
        if (!r.ok) {
            db.exec("ROLLBACK");
            return db_failure(r);
        }
        // Without RETURNING there is nothing to add. A row skipped by DO NOTHING returns nothing
        // either, so the answer can be shorter than the request.
        for (auto& j : rows_json(t, all, r)) answer.push_back(std::move(j));
    }
    if (DbResult commit = db.exec("COMMIT"); !commit.ok) {
        db.exec("ROLLBACK");
        return db_failure(commit);
    }
    return {201, prefer.representation ? answer.dump() : ""};
}

RestAnswer rest_delete(Db& db, const RestQuery& q, const Prefer& prefer, const std::string& owner) {
    const TableDef& t = *q.table;
    // Tests the client's filters alone: the owner condition that where() adds does not count, so a
    // bare DELETE cannot empty an account's rows.
    if (q.filters.empty()) return message(400, "DELETE necesita un filtro");
    std::vector<DbValue> params;
    std::string sql = std::string("DELETE FROM ") + t.name + where(q, owner, params);
    if (prefer.representation) sql += " RETURNING " + column_list(t, q.select);
    DbResult r = db.exec(sql, params);
    if (!r.ok) return db_failure(r);
    // Matching no row is still a success, answered with [] here or 204 below.
    if (prefer.representation) return {200, rows_json(t, q.select, r).dump()};
    return {204, ""};
}

}  // namespace virla::server
