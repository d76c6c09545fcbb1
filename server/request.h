#pragma once
// Readers of what clients send over HTTP: the request target, the Prefer header, the REST
// query of a table and the auth bodies. Pure functions: bytes in, a result out.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/json.h"

namespace virla::server {

using Params = std::vector<std::pair<std::string, std::string>>;

struct Target {
    bool ok = false;
    std::string path;
    Params params;  // percent-decoded, in order
};
Target parse_target(std::string_view target);

// Percent-decoding; false on a broken escape.
bool percent_decode(std::string_view in, std::string& out);

struct Prefer {
    enum class Resolution { None, MergeDuplicates, IgnoreDuplicates };
    Resolution resolution = Resolution::None;
    bool representation = false;  // "return=representation"
};
// Unknown preferences are ignored, as an HTTP server does; an empty header is no preference.
Prefer parse_prefer(std::string_view header);

enum class ColumnType { Text, Integer, Json, Time };
struct ColumnDef {
    const char* name;
    ColumnType type;
};
struct TableDef {
    const char* name;
    std::vector<ColumnDef> columns;
    std::vector<int> key;   // the unique key, as column indexes
    bool admin_only;        // allow-list tables
    int owner = -1;         // column holding the owner's account id, -1 for none
};
// The tables served, fixed; nullptr for any other name.
const TableDef* find_table(std::string_view name);
int find_column(const TableDef& table, std::string_view name);

struct RestQuery {
    bool ok = false;
    int status = 400;
    std::string message;
    const TableDef* table = nullptr;
    std::vector<int> select;                    // columns to answer, all when "*" or absent
    std::vector<std::pair<int, bool>> order;    // column, descending
    std::vector<std::pair<int, std::string>> filters;  // column = value
    bool on_conflict = false;   // "on_conflict" named the unique key
    std::vector<int> columns;   // "columns": the only body keys taken, empty when not given
};
// `path` is the part after "/rest/v1/".
RestQuery parse_rest_query(std::string_view table, const Params& params);

struct AuthBody {
    bool ok = false;
    std::string message;
    std::string email, password, refresh_token;
};
// grant_type "password" wants {"email", "password"}, "refresh_token" wants {"refresh_token"}.
AuthBody parse_auth_body(std::string_view grant_type, std::string_view body);

// Rows of a POST: one object or a list of objects, each naming only known columns. With
// `columns` (not empty) only those keys of each object are taken. A JSON column holds an object.
struct RowsBody {
    bool ok = false;
    int status = 400;
    std::string message;
    std::vector<std::vector<std::pair<int, Json>>> rows;
};
RowsBody parse_rows_body(const TableDef& table, std::string_view body, const std::vector<int>& columns = {});

}  // namespace virla::server
