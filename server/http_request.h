#pragma once
// Reading one HTTP request as the server does: the parser's limits and the request as the
// API sees it. Needs no socket or database.
#include <optional>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/api.h"

namespace virla::server {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

inline constexpr size_t MAX_HEADER_BYTES = 16 * 1024;

void limit_parser(HttpParser& parser, size_t max_body);

// What the API reads of a request; the body is moved out of it.
ApiRequest api_request(HttpRequest& req);

// One whole request from `bytes` under the server's limits; nullopt when it is incomplete,
// malformed or over a limit.
std::optional<HttpRequest> read_http_request(std::string_view bytes, size_t max_body);

}  // namespace virla::server
