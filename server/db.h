#pragma once
// A PostgreSQL connection: every statement is sent with its values as parameters.
#include <chrono>
#include <functional>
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

    // "" on success, else the reason. The address is kept: a connection lost later is opened
    // again by exec(), at most once per back-off step (a quarter second, doubling to 8 s).
    std::string connect(const std::string& conninfo);
    bool connected() const;
    // Runs before each attempt to reconnect (the embedded cluster is started again there).
    void on_reconnect(std::function<void()> hook) { reconnect_hook_ = std::move(hook); }
    // A failure without an SQLSTATE is a lost or missing connection.
    DbResult exec(const std::string& sql, const std::vector<DbValue>& params = {});

private:
    bool reconnect();

    pg_conn* conn_ = nullptr;
    std::string conninfo_;
    std::function<void()> reconnect_hook_;
    std::chrono::steady_clock::time_point next_try_{};
    std::chrono::milliseconds backoff_{250};
};

}  // namespace virla::server
