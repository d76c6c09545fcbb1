#pragma once
// REST queries turned into parameterized SQL. Table and column names come only from the
// fixed table list; every value travels as a parameter.
#include <string>

#include "server/db.h"
#include "server/request.h"

namespace virla::server {

// What a client reads when the database cannot be reached.
inline constexpr const char* SERVICE_DOWN = "Servicio no disponible: probá de nuevo en un rato";

struct RestAnswer {
    int status = 500;
    std::string body;
};

// `owner` is the caller's account id: rows of an owned table are only ever the caller's.
RestAnswer rest_select(Db& db, const RestQuery& q, const std::string& owner);
RestAnswer rest_insert(Db& db, const RestQuery& q, const std::string& body, const Prefer& prefer,
                       const std::string& owner);
RestAnswer rest_delete(Db& db, const RestQuery& q, const Prefer& prefer, const std::string& owner);

}  // namespace virla::server
