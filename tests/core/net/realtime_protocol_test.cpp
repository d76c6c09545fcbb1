// The realtime records: addresses, codes, frames, auth errors and the player state.
#include <gtest/gtest.h>

#include <cmath>

#include "core/net/realtime_protocol.h"

namespace virla {
namespace {

using P = RealtimeProtocol;

// Frames compare without their key order (it is free).
nlohmann::json unordered(const Json& v) { return nlohmann::json::parse(v.dump()); }
// nlohmann::json sorts its keys, so parsing both sides into it removes differences in key order.
// Arrays are still compared in order.
nlohmann::json unordered(const char* text) { return nlohmann::json::parse(text); }

// The scheme is matched in either case and turns https into wss and http into ws; outer spaces and
// a closing slash are dropped. The key is percent-encoded byte by byte, so ñ, two bytes in UTF-8,
// becomes %C3%B1, while letters, digits and the signs - _ . ~ stay as they are.
TEST(RealtimeProtocol, SocketAddressFromTheBackendAddress) {
    struct Case {
        const char* base;
        const char* key;
        const char* url;
    } cases[] = {
        {"https://x.supabase.co", "pk", "wss://x.supabase.co/realtime/v1/websocket?apikey=pk&vsn=1.0.0"},
        {"https://x.supabase.co/", "pk", "wss://x.supabase.co/realtime/v1/websocket?apikey=pk&vsn=1.0.0"},
        {"  http://127.0.0.1:54321/ ", "pk", "ws://127.0.0.1:54321/realtime/v1/websocket?apikey=pk&vsn=1.0.0"},
        {"HTTPS://x.co", "a b/+=ñ", "wss://x.co/realtime/v1/websocket?apikey=a%20b%2F%2B%3D%C3%B1&vsn=1.0.0"},
        {"https://x.co", "A-z_0.9~", "wss://x.co/realtime/v1/websocket?apikey=A-z_0.9~&vsn=1.0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(P::socket_url(c.base, c.key), c.url) << c.base;
}

TEST(RealtimeProtocol, CodesFromTwoRolls) {
    EXPECT_EQ(P::make_code(0.0, 0.0), "GANSO-10");
    EXPECT_EQ(P::make_code(0.9999999, 0.9999999), "HONGO-99");
    EXPECT_EQ(P::make_code(1.0, 1.0), "HONGO-99");
    EXPECT_EQ(P::make_code(0.125, 0.5), "GATO-55");
    EXPECT_EQ(P::make_code(-3.0, NAN), "GANSO-10");
    // (w + 0.5) / 8 falls in the middle of each word's share, away from the edges where rounding
    // could pick a neighbour.
    for (int w = 0; w < 8; ++w) EXPECT_EQ(P::make_code((w + 0.5) / 8.0, 0.0), std::string(P::WORDS[w]) + "-10");
}

// Inner spaces are removed too, but no dash is put in their place, so "ganso 42" does not become
// the code GANSO-42. Blank input gives an empty text.
TEST(RealtimeProtocol, CleaningACode) {
    EXPECT_EQ(P::clean_code("  ganso-42 \t"), "GANSO-42");
    EXPECT_EQ(P::clean_code("ganso 42"), "GANSO42");
    EXPECT_EQ(P::clean_code("   "), "");
    EXPECT_EQ(P::topic("GANSO-42"), "realtime:virla:GANSO-42");
}

TEST(RealtimeProtocol, FramesCarryTheirTopicsAndRefs) {
    // The join frame uses its own ref as join_ref. The later channel frames carry that number as
    // join_ref next to a fresh ref of their own, which ties them to this join.
    const Json join = P::join("GANSO-42", "tok", "user-1", "7");
    EXPECT_EQ(unordered(join), unordered(R"({"topic":"realtime:virla:GANSO-42","event":"phx_join","ref":"7","join_ref":"7",
        "payload":{"config":{"broadcast":{"self":false,"ack":false},"presence":{"key":"user-1","enabled":true},
        "postgres_changes":[],"private":true},"access_token":"tok"}})"));
    // The heartbeat belongs to the connection and not to a channel: it goes to the topic "phoenix"
    // and has no join_ref.
    EXPECT_EQ(unordered(P::heartbeat("9")), unordered(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"9"})"));
    // The event name appears at two levels: the outer one is "broadcast" for the server, and the
    // application's own event, here "hello", sits inside the payload with its data.
    EXPECT_EQ(unordered(P::broadcast("A", "hello", {{"id", "u"}}, "3", "1")),
              unordered(R"({"topic":"realtime:virla:A","event":"broadcast","ref":"3","join_ref":"1",
                  "payload":{"type":"broadcast","event":"hello","payload":{"id":"u"}}})"));
    EXPECT_EQ(unordered(P::track("A", {{"name", "Mishi"}}, "4", "1")),
              unordered(R"({"topic":"realtime:virla:A","event":"presence","ref":"4","join_ref":"1",
                  "payload":{"type":"presence","event":"track","payload":{"name":"Mishi"}}})"));
    EXPECT_EQ(unordered(P::access_token("A", "new", "5", "1")),
              unordered(R"({"topic":"realtime:virla:A","event":"access_token","ref":"5","join_ref":"1",
                  "payload":{"access_token":"new"}})"));
    EXPECT_EQ(unordered(P::leave("A", "6", "1")),
              unordered(R"({"topic":"realtime:virla:A","event":"phx_leave","ref":"6","join_ref":"1","payload":{}})"));
}

// The priority is fixed by key and not by position in the record: in the third case "error" is
// written first, yet "error_description" wins. Empty texts and values that aren't text, such as
// the number 400, are passed over; if nothing is left, or the value isn't an object, the result is
// empty.
TEST(RealtimeProtocol, AuthErrorIsTheFirstNonEmptyText) {
    EXPECT_EQ(P::auth_error(Json::parse(R"({"error_description":"","msg":"Mal","message":"x"})")), "Mal");
    EXPECT_EQ(P::auth_error(Json::parse(R"({"error":400,"message":"Otro"})")), "Otro");
    EXPECT_EQ(P::auth_error(Json::parse(R"({"error":"e","error_description":"d"})")), "d");
    EXPECT_EQ(P::auth_error(Json::parse(R"({"error":400})")), "");
    EXPECT_EQ(P::auth_error(Json::parse(R"(["msg"])")), "");
}

TEST(RealtimeProtocol, StatePacksRoundedFields) {
    const Json s = P::pack_state("u", {1.234, -0.005, 2.996}, 3.14159, 1.26, 40, 50, 12.9, 30, true, {"attack"});
    EXPECT_EQ(s["id"], "u");
    // Coordinates are rounded to hundredths with halves going up, so -0.005 becomes 0 and not
    // -0.01.
    EXPECT_EQ(s["p"], Json::parse("[1.23, 0.0, 3.0]"));
    EXPECT_DOUBLE_EQ(s["r"].get<double>(), 3.14);
    EXPECT_DOUBLE_EQ(s["g"].get<double>(), 1.3);
    EXPECT_EQ(s["hp"], 40);
    EXPECT_EQ(s["hm"], 50);
    // Mana is cut, not rounded: 12.9 is sent as 12.
    EXPECT_EQ(s["mp"], 12);
    EXPECT_EQ(s["mm"], 30);
    EXPECT_EQ(s["s"], true);
    EXPECT_EQ(s["a"], Json::parse(R"(["attack"])"));
    // Halves go up.
    EXPECT_DOUBLE_EQ(P::round_to(0.25, 0.5), 0.5);
    // Up means towards positive infinity: -0.25 is half a step below zero and gives 0, not -0.5.
    EXPECT_DOUBLE_EQ(P::round_to(-0.25, 0.5), 0.0);
    // The second argument is the step: 0.07 / 0.03 is about 2.33, so the nearest multiple is 2 *
    // 0.03 = 0.06.
    EXPECT_DOUBLE_EQ(P::round_to(0.07, 0.03), 0.06);
}

TEST(RealtimeProtocol, SignatureAndSendTest) {
    const Json a = P::pack_state("u", {1.00, 0, 2.00}, 0.0, 1.0, 40, 50, 10, 30, false, {});
    // Differs from the first state by 0.02 and 0.01 in position, by 0.01 in the turn and by an
    // action, and still gets the same signature. The signature is coarser than the packed state
    // and does not reflect the action.
    const Json near = P::pack_state("u", {1.02, 0, 1.99}, 0.01, 1.0, 40, 50, 10, 30, false, {"attack"});
    const Json moved = P::pack_state("u", {1.10, 0, 2.00}, 0.0, 1.0, 40, 50, 10, 30, false, {});
    const Json hurt = P::pack_state("u", {1.00, 0, 2.00}, 0.0, 1.0, 39, 50, 10, 30, false, {});
    const Json turned = P::pack_state("u", {1.00, 0, 2.00}, 0.05, 1.0, 40, 50, 10, 30, false, {});
    const Json sheathed = P::pack_state("u", {1.00, 0, 2.00}, 0.0, 1.0, 40, 50, 10, 30, true, {});
    EXPECT_EQ(P::state_sign(a), P::state_sign(near));
    for (const Json* other : {&moved, &hurt, &turned, &sheathed}) EXPECT_NE(P::state_sign(a), P::state_sign(*other));
    const Json sign = P::state_sign(a);
    // The time passed, 0.5, is below the 1.0 of the next argument and nothing changed, so nothing
    // is sent. Each of the next three lines lifts one of these conditions: the force flag, the
    // time reaching the limit, and a changed signature.
    EXPECT_FALSE(P::worth_sending(sign, sign, 0.5, 1.0));
    // A state that differs just in its actions has an equal signature, so before the time is up it
    // is this flag that gets it sent.
    EXPECT_TRUE(P::worth_sending(sign, sign, 0.5, 1.0, true));
    EXPECT_TRUE(P::worth_sending(sign, sign, 1.0, 1.0));
    EXPECT_TRUE(P::worth_sending(sign, P::state_sign(moved), 0.0, 1.0));
    // A null signature stands for nothing sent so far, and so differs from any real one.
    EXPECT_TRUE(P::worth_sending(Json(), sign, 0.0, 1.0));
}

}  // namespace
}  // namespace virla
