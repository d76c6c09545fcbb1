/*
 * Feeds raw bytes through a Beast parser under size limits and flattens a parsed request into
 * plain strings for the API.
 */
#include "server/http_request.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/field.hpp>

namespace virla::server {

namespace http = boost::beast::http;

void limit_parser(HttpParser& parser, size_t max_body) {
    parser.body_limit(max_body);
    parser.header_limit(MAX_HEADER_BYTES);
}

ApiRequest api_request(HttpRequest& req) {
    return {std::string(req.method_string()), std::string(req.target()), std::string(req["apikey"]),
            std::string(req[http::field::authorization]), std::string(req["Prefer"]), std::move(req.body()), ""};
}

std::optional<HttpRequest> read_http_request(std::string_view bytes, size_t max_body) {
    HttpParser parser;
    limit_parser(parser, max_body);
    // Lets one put call run on from the header into the body instead of stopping after each part.
    parser.eager(true);
    boost::beast::error_code ec;
    size_t used = 0;
    while (!ec && !parser.is_done() && used < bytes.size()) {
        size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        // A call that consumes nothing and reports no error would repeat forever, so the loop ends
        // and the is_done check below decides.
        if (n == 0 && !ec) break;
        used += n;
    }
    if (!ec && !parser.is_done() && parser.need_eof()) parser.put_eof(ec);
    if (ec || !parser.is_done()) return std::nullopt;
    return parser.release();
}

}  // namespace virla::server
