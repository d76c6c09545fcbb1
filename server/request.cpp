/*
 * Turns the text of a request into checked values: the target, the Prefer header, a table query, a
 * sign-in body and rows. Except for parse_prefer, which has no failure, each parser sets its ok
 * flag only at the very end, so an early return means refusal. Table and column names from the
 * client are matched against a fixed list and carried on as positions in it. parse_rest_query
 * collects such positions in `columns`, the form in which parse_rows_body takes its list of
 * accepted columns.
 */
#include "server/request.h"

#include <algorithm>

namespace virla::server {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The pieces are views into `s`, whose text has to outlive them. Empty pieces are kept: "a,,b"
// gives three and "" gives one empty piece, so the result is never empty and taking its first
// element is valid.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

// Built once and not changed afterwards, so pointers from find_table stay valid. Columns are
// referred to by position: the key {0, 1} of the third table means user_id and ranura.
const std::vector<TableDef>& tables() {
    static const std::vector<TableDef> all = {
        {"virla_invitados",
         {{"email", ColumnType::Text}, {"nombre", ColumnType::Text}, {"agregado", ColumnType::Time}},
         {0}, true, -1},
        {"virla_jugadores",
         {{"email", ColumnType::Text}, {"nombre", ColumnType::Text}, {"agregado", ColumnType::Time}},
         {0}, true, -1},
        {"virla_partidas",
         {{"user_id", ColumnType::Text}, {"ranura", ColumnType::Integer}, {"guardada", ColumnType::Integer},
          {"datos", ColumnType::Json}},
         {0, 1}, false, 0},
    };
    return all;
}

// A column name as a list item, bare or in double quotes.
std::string_view column_name(std::string_view item) {
    item = trim(item);
    // The length test keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = item.substr(1, item.size() - 2);
    return item;
}

bool whole_number(std::string_view s) {
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    // Checked after the sign is cut off. Eighteen digits fit in a signed 64-bit integer, whose
    // largest value has nineteen.
    if (s.empty() || s.size() > 18) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RestQuery refuse(RestQuery q, int status, std::string message) {
    q.ok = false;
    q.status = status;
    q.message = std::move(message);
    return q;
}
}  // namespace

// "%41" becomes 4 * 16 + 1 = 65, the letter A. A plus sign stays a plus sign. When the result is
// false, `out` holds only what was decoded up to the bad escape.
bool percent_decode(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // In "a%4" the percent sign is at 1, and 1 + 2 reaches the size 3, so the cut escape is
        // refused before anything past the end is read.
        if (i + 2 >= in.size()) return false;
        int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

Target parse_target(std::string_view target) {
    Target t;
    if (target.empty() || target.front() != '/') return t;
    auto q = target.find('?');
    if (!percent_decode(target.substr(0, q), t.path)) return t;
    if (t.path.find('\0') != std::string::npos) return t;
    if (q != std::string_view::npos) {
        // Split before decoding, so an encoded "%26" or "%3D" stays part of a key or value instead
        // of acting as a separator.
        for (std::string_view part : split(target.substr(q + 1), '&')) {
            if (part.empty()) continue;
            // Only the first '=' separates: "a=b=c" gives "a" and "b=c". Without one the value is
            // empty.
            auto eq = part.find('=');
            std::string key, value;
            if (!percent_decode(part.substr(0, eq), key)) return t;
            if (eq != std::string_view::npos && !percent_decode(part.substr(eq + 1), value)) return t;
            t.params.emplace_back(std::move(key), std::move(value));
        }
    }
    t.ok = true;
    return t;
}

// Unknown items are ignored, and of contradicting ones the last decides.
Prefer parse_prefer(std::string_view header) {
    Prefer p;
    for (std::string_view item : split(header, ',')) {
        item = trim(item);
        if (item == "resolution=merge-duplicates") p.resolution = Prefer::Resolution::MergeDuplicates;
        else if (item == "resolution=ignore-duplicates") p.resolution = Prefer::Resolution::IgnoreDuplicates;
        else if (item == "return=representation") p.representation = true;
        else if (item == "return=minimal") p.representation = false;
    }
    return p;
}

const TableDef* find_table(std::string_view name) {
    for (const auto& t : tables())
        if (name == t.name) return &t;
    return nullptr;
}

// The match is exact, including case. Callers must deal with -1 before using the result as an
// index.
int find_column(const TableDef& table, std::string_view name) {
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (name == table.columns[i].name) return static_cast<int>(i);
    return -1;
}

RestQuery parse_rest_query(std::string_view table_name, const Params& params) {
    RestQuery q;
    q.table = find_table(table_name);
    if (!q.table) return refuse(q, 404, "tabla desconocida");
    const TableDef& t = *q.table;
    bool selected = false;
    for (const auto& [key, value] : params) {
        if (key == "select") {
            // A second list would be appended to the first, so it is refused.
            if (selected) return refuse(q, 400, "select repetido");
            selected = true;
            if (value == "*") continue;
            for (std::string_view name : split(value, ',')) {
                int c = find_column(t, trim(name));
                if (c < 0) return refuse(q, 400, "columna desconocida");
                q.select.push_back(c);
            }
        } else if (key == "order") {
            for (std::string_view item : split(value, ',')) {
                // On virla_partidas, "guardada.desc.nullslast" gives column 2, descending. The two
                // nulls words are accepted but leave no trace in the query.
                auto parts = split(item, '.');
                int c = find_column(t, parts[0]);
                if (c < 0) return refuse(q, 400, "columna desconocida");
                bool desc = false;
                for (size_t i = 1; i < parts.size(); ++i) {
                    if (parts[i] == "desc") desc = true;
                    else if (parts[i] == "asc") desc = false;
                    else if (parts[i] != "nullsfirst" && parts[i] != "nullslast")
                        return refuse(q, 400, "orden desconocido");
                }
                q.order.emplace_back(c, desc);
            }
        } else if (key == "apikey") {
            continue;
        } else if (key == "on_conflict") {
            // Only the table's unique key, in any order: that is the conflict every upsert meets.
            std::vector<int> named;
            for (std::string_view name : split(value, ',')) {
                int c = find_column(t, column_name(name));
                if (c < 0) return refuse(q, 400, "on_conflict: columna desconocida");
                if (std::find(named.begin(), named.end(), c) == named.end()) named.push_back(c);
            }
            // Compared as sorted copies: "ranura,user_id" is read as {1, 0}, sorted to {0, 1} and
            // equals the key. t.key keeps its own order for the message.
            std::vector<int> key_cols = t.key;
            std::sort(named.begin(), named.end());
            std::sort(key_cols.begin(), key_cols.end());
            if (named != key_cols) {
                std::string want;
                for (int k : t.key) want += std::string(want.empty() ? "" : ",") + t.columns[size_t(k)].name;
                return refuse(q, 400, "on_conflict debe nombrar la clave única (" + want + ")");
            }
            q.on_conflict = true;
        } else if (key == "columns") {
            q.columns.clear();
            for (std::string_view name : split(value, ',')) {
                int c = find_column(t, column_name(name));
                if (c < 0) return refuse(q, 400, "columns: columna desconocida");
                if (std::find(q.columns.begin(), q.columns.end(), c) == q.columns.end()) q.columns.push_back(c);
            }
        } else {
            // Any other parameter is a filter on the column of that name. "ranura=eq.3" on
            // virla_partidas passes the column, operator and type checks and is stored as column 1
            // with "3".
            int c = find_column(t, key);
            if (c < 0) return refuse(q, 400, "columna desconocida");
            if (value.rfind("eq.", 0) != 0) return refuse(q, 400, "operador desconocido");
            if (value.find('\0') != std::string::npos) return refuse(q, 400, "valor inválido");
            ColumnType type = t.columns[size_t(c)].type;
            if (type == ColumnType::Json) return refuse(q, 400, "no se puede filtrar por esta columna");
            std::string v = value.substr(3);
            if (type == ColumnType::Integer && !whole_number(v)) return refuse(q, 400, "valor inválido");
            q.filters.emplace_back(c, std::move(v));
        }
    }
    // The list is empty when select was absent or "*"; it becomes all columns in table order.
    if (q.select.empty())
        for (size_t i = 0; i < t.columns.size(); ++i) q.select.push_back(static_cast<int>(i));
    q.ok = true;
    q.status = 200;
    return q;
}

AuthBody parse_auth_body(std::string_view grant_type, std::string_view body) {
    AuthBody a;
    // Both limits are applied to the raw text, so an oversized or deeply nested body is refused
    // before a JSON tree is built from it.
    if (body.size() > 64 * 1024 || json_nesting_depth(body, 16) > 16) {
        a.message = "cuerpo inválido";
        return a;
    }
    // Parses without exceptions: malformed JSON gives a discarded value, which the is_object test
    // refuses.
    Json j = Json::parse(body, nullptr, false);
    if (!j.is_object()) {
        a.message = "cuerpo inválido";
        return a;
    }
    // Returns false for a missing key or a value that is not a string, and then leaves `out`
    // unchanged.
    auto text = [&](const char* key, std::string& out) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    if (grant_type == "password") {
        if (!text("email", a.email) || !text("password", a.password) || a.email.empty() || a.password.empty()) {
            a.message = "Faltan el correo o la contraseña";
            return a;
        }
    } else if (grant_type == "refresh_token") {
        if (!text("refresh_token", a.refresh_token) || a.refresh_token.empty()) {
            a.message = "Falta el refresh_token";
            return a;
        }
    } else {
        a.message = "grant_type desconocido";
        return a;
    }
    a.ok = true;
    return a;
}

RowsBody parse_rows_body(const TableDef& table, std::string_view body, const std::vector<int>& columns) {
    RowsBody r;
    if (json_nesting_depth(body, 64) > 64) {
        r.message = "JSON demasiado profundo";
        return r;
    }
    Json j = Json::parse(body, nullptr, false);
    // A single object becomes a list of one, so the loop below handles both forms. An empty list
    // is refused, while an empty object passes as a row without columns.
    if (j.is_object()) j = Json::array({j});
    if (!j.is_array() || j.empty()) {
        r.message = "se esperaba un objeto o una lista de objetos";
        return r;
    }
    for (const auto& row : j) {
        if (!row.is_object()) {
            r.message = "se esperaba un objeto o una lista de objetos";
            return r;
        }
        std::vector<std::pair<int, Json>> cols;
        for (auto it = row.begin(); it != row.end(); ++it) {
            int c = find_column(table, it.key());
            // With a column list, keys outside it are skipped, unknown ones too, since
            // parse_rest_query lists only columns it found and -1 is not among them. Without a
            // list, an unknown key refuses the whole body.
            if (!columns.empty() && std::find(columns.begin(), columns.end(), c) == columns.end()) continue;
            if (c < 0) {
                r.message = "columna desconocida";
                return r;
            }
            if (table.columns[size_t(c)].type == ColumnType::Json && !it.value().is_object()) {
                r.message = std::string(table.columns[size_t(c)].name) + " debe ser un objeto JSON";
                return r;
            }
            cols.emplace_back(c, it.value());
        }
        r.rows.push_back(std::move(cols));
    }
    r.ok = true;
    r.status = 200;
    return r;
}

}  // namespace virla::server
