#pragma once
// A PostgreSQL connection: every statement is sent with its values as parameters.
#include <optional>
#include <string>
#include <vector>

struct pg_conn;

namespace virla::server {

using DbValue = std::optional<std::string>;  // nullopt is SQL NULL

struct DbResult {
    bool ok = false;
    std::string sqlstate;  // five characters on an error from the server
    std::string error;
    std::vector<std::vector<DbValue>> rows;
    long affected = 0;
};

class Db {
public:
    Db() = default;
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // "" on success, else the reason.
    std::string connect(const std::string& conninfo);
    bool connected() const;
    DbResult exec(const std::string& sql, const std::vector<DbValue>& params = {});

private:
    pg_conn* conn_ = nullptr;
};

}  // namespace virla::server
