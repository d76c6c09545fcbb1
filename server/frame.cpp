/*
 * Turns channel text into a checked Frame and back into JSON text. read_frame goes from cheap
 * checks to costly ones and stops at the first failure, leaving ok false and a reason in error.
 * Topic and event are required, while a bad payload or ref falls back to its default.
 */
#include "server/frame.h"

#include "server/request.h"

namespace virla::server {

namespace {
// Refs are texts; a number is taken as its text, anything else as none.
Json ref_value(const Json& j) {
    // A text over 64 bytes becomes null, and the frame is still accepted.
    if (j.is_string()) return j.get<std::string>().size() <= 64 ? j : Json();
    if (j.is_number_integer()) return std::to_string(j.get<int64_t>());
    return Json();
}
}  // namespace

FrameResult read_frame(std::string_view text, const FrameLimits& limits) {
    FrameResult r;
    if (text.size() > limits.max_bytes) {
        r.error = "frame demasiado grande";
        return r;
    }
    // Measured on the raw text, so that excessive nesting never reaches the parser. With a limit
    // of 32, depth 33 is refused.
    if (json_nesting_depth(text, limits.max_depth) > limits.max_depth) {
        r.error = "frame demasiado profundo";
        return r;
    }
    // With exceptions off, invalid JSON gives a discarded value, which is not an object and fails
    // the next test.
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) {
        r.error = "frame no es un objeto JSON";
        return r;
    }
    auto topic = j.find("topic");
    auto event = j.find("event");
    if (topic == j.end() || !topic->is_string() || event == j.end() || !event->is_string()) {
        r.error = "frame sin topic o event";
        return r;
    }
    r.frame.topic = topic->get<std::string>();
    r.frame.event = event->get<std::string>();
    if (r.frame.topic.empty() || r.frame.topic.size() > 256 || r.frame.event.empty()) {
        r.error = "frame sin topic o event";
        return r;
    }
    if (auto p = j.find("payload"); p != j.end() && p->is_object()) r.frame.payload = std::move(*p);
    if (auto p = j.find("ref"); p != j.end()) r.frame.ref = ref_value(*p);
    if (auto p = j.find("join_ref"); p != j.end()) r.frame.join_ref = ref_value(*p);
    r.ok = true;
    return r;
}

std::string write_frame(std::string_view topic, std::string_view event, const Json& payload, const Json& ref,
                        const Json& join_ref) {
    Json j = {{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}, {"join_ref", join_ref}};
    // Invalid UTF-8 is replaced, since the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace virla::server
