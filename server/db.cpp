/*
 * Keeps one libpq connection and runs statements on it, copying each result into plain C++ values.
 * exec is the way in: it calls reconnect when the link is down, and reconnect calls connect with
 * the address kept from the first call. connect uses exec in turn for its session setting, by
 * which time the link is up.
 */
#include "server/db.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>

namespace virla::server {

Db::~Db() {
    if (conn_) PQfinish(conn_);
}

std::string Db::connect(const std::string& conninfo) {
    // reconnect passes conninfo_ itself, so the next assignment can be onto itself, which
    // std::string allows.
    if (conn_) PQfinish(conn_);
    conninfo_ = conninfo;
    conn_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string why = PQerrorMessage(conn_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        PQfinish(conn_);
        // Left pointing at the freed connection, the destructor or the next connect would free it
        // again.
        conn_ = nullptr;
        return why.empty() ? "sin conexión" : why;
    }
    exec("SET client_min_messages = warning");
    return "";
}

bool Db::connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

bool Db::reconnect() {
    if (conninfo_.empty()) return false;
    auto now = std::chrono::steady_clock::now();
    // next_try_ starts at the clock's epoch, so the first attempt after a loss is not held back.
    if (now < next_try_) return false;
    if (reconnect_hook_) reconnect_hook_();
    if (connect(conninfo_).empty()) {
        backoff_ = std::chrono::milliseconds(250);
        next_try_ = {};
        return true;
    }
    // The clock is read again because connect can block; the pause counts from the end of the
    // attempt. Pauses run 250, 500, 1000 ms and so on up to 8000.
    next_try_ = std::chrono::steady_clock::now() + backoff_;
    backoff_ = std::min(backoff_ * 2, std::chrono::milliseconds(8000));
    return false;
}

// A statement that fails because the link drops is not sent again; the next call reconnects.
DbResult Db::exec(const std::string& sql, const std::vector<DbValue>& params) {
    DbResult r;
    if ((!conn_ || PQstatus(conn_) != CONNECTION_OK) && !reconnect()) {
        r.error = "sin conexión";
        return r;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    // A null pointer is how libpq receives SQL NULL. The pointers borrow from params.
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* res = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0);
    ExecStatusType st = PQresultStatus(res);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
        r.ok = true;
        int n = PQntuples(res), m = PQnfields(res);
        r.rows.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m; ++j)
                r.rows[size_t(i)].push_back(PQgetisnull(res, i, j) ? DbValue() : DbValue(PQgetvalue(res, i, j)));
        // The count arrives as text, empty for statements that have none, such as SET.
        const char* tuples = PQcmdTuples(res);
        r.affected = tuples && *tuples ? std::strtol(tuples, nullptr, 10) : 0;
    } else {
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        r.sqlstate = state ? state : "";
        const char* msg = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
        r.error = msg ? msg : PQerrorMessage(conn_);
        while (!r.error.empty() && (r.error.back() == '\n' || r.error.back() == ' ')) r.error.pop_back();
    }
    PQclear(res);
    return r;
}

}  // namespace virla::server
