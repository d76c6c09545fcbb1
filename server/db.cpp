#include "server/db.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace virla::server {

Db::~Db() {
    if (conn_) PQfinish(conn_);
}

std::string Db::connect(const std::string& conninfo) {
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string why = PQerrorMessage(conn_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        PQfinish(conn_);
        conn_ = nullptr;
        return why.empty() ? "sin conexión" : why;
    }
    exec("SET client_min_messages = warning");
    return "";
}

bool Db::connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

DbResult Db::exec(const std::string& sql, const std::vector<DbValue>& params) {
    DbResult r;
    if (!conn_) {
        r.error = "sin conexión";
        return r;
    }
    if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    std::vector<const char*> values;
    values.reserve(params.size());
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
        const char* tuples = PQcmdTuples(res);
        r.affected = tuples && *tuples ? std::strtol(tuples, nullptr, 10) : 0;
    } else {
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        r.sqlstate = state ? state : "";
        const char* msg = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
        r.error = msg ? msg : PQerrorMessage(conn_);
    }
    PQclear(res);
    return r;
}

}  // namespace virla::server
