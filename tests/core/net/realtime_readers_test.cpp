// What the readers of received frames and events take, cut and refuse.
#include <gtest/gtest.h>

#include <string>

#include "core/net/realtime_readers.h"

namespace virla {
namespace {

using R = RealtimeReader;

Json J(const char* text) { return Json::parse(text); }

TEST(RealtimeReader, FramesAreRefusedBySizeAndNestingBeforeParsing) {
    // Results are tested like an optional and, when refused, carry a text in error.
    auto ok = R::frame(R"({"topic":"t","event":"phx_reply","ref":"3","payload":{"status":"ok"}})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->topic, "t");
    EXPECT_EQ(ok->event, "phx_reply");
    EXPECT_EQ(ok->ref, "3");
    EXPECT_EQ(ok->payload, J(R"({"status":"ok"})"));
    // A numeric ref reads as its text; a payload that is no object counts as {}.
    auto num = R::frame(R"({"event":"x","ref":12,"payload":[1]})");
    ASSERT_TRUE(num);
    EXPECT_EQ(num->ref, "12");
    EXPECT_EQ(num->payload, Json::object());

    // The text inside is already as long as the whole limit, so the frame around it is certain to
    // exceed it.
    std::string big = R"({"event":"x","payload":{"k":")" + std::string(RealtimeLimits::FRAME_BYTES, 'a') + "\"}}";
    EXPECT_EQ(R::frame(big).error, "mensaje demasiado grande");
    // The brackets are balanced and the JSON is valid, so the nesting alone can be the reason for
    // the refusal.
    std::string deep = R"({"event":"x","payload":)" + std::string(30, '[') + std::string(30, ']') + "}";
    EXPECT_EQ(R::frame(deep).error, "mensaje demasiado anidado");
    // The event is the field a frame can't do without: a missing one or one that isn't text
    // refuses it, while the topic may be absent. The last case holds the byte FF, which is not
    // valid UTF-8.
    for (const char* bad : {"", "nope", "[1,2]", R"({"event":3})", R"({"topic":"t"})", "{\"event\":\"\xff\"}"})
        EXPECT_FALSE(R::frame(bad)) << bad;
}

TEST(RealtimeReader, PresenceEntriesNamesCutAndCleaned) {
    auto p = R::presence_state(J(R"({
        "a":{"metas":[{"name":"Mishi"}]},
        "b":{"metas":[{"phx_ref":"x"}]},
        "c":{"metas":[]},
        "d":{"metas":[{"name":"Un nombre muy largo de gato"}]},
        "e":{"metas":[{"name":"a\u0007b\nc\u0085d"}]}})"));
    ASSERT_TRUE(p);
    // The entry without metas and the one without a name are kept: such a user is present, only
    // with less known about them. has_meta and has_name tell these cases apart.
    ASSERT_EQ(p->size(), 5u);
    EXPECT_EQ((*p)[0].name, "Mishi");
    EXPECT_TRUE((*p)[1].has_meta);
    EXPECT_FALSE((*p)[1].has_name);
    EXPECT_FALSE((*p)[2].has_meta);
    // Names are cut to 16 characters, which here ends the text in the middle of a word.
    EXPECT_EQ((*p)[3].name, "Un nombre muy la");
    // Control characters become spaces, including the newline and U+0085, which lies above the
    // ASCII range.
    EXPECT_EQ((*p)[4].name, "a b c d");
    // Each invalid byte is replaced by U+FFFD, three bytes in UTF-8, instead of refusing the name.
    // The literals are split because "ab" right after \xfe would be read as more hex digits.
    EXPECT_EQ(R::clean_name("\xff\xfe" "ab"), "\xEF\xBF\xBD\xEF\xBF\xBD" "ab");

    Json many = Json::object();
    // The loop includes the limit itself and so makes one entry more than is allowed. The whole
    // state is then refused, not shortened.
    for (size_t i = 0; i <= RealtimeLimits::PRESENCE_ENTRIES; ++i) many["u" + std::to_string(i)] = Json::object();
    EXPECT_FALSE(R::presence_state(many));
    EXPECT_FALSE(R::presence_state(J("[1]")));
    EXPECT_FALSE(R::presence_state(Json{{std::string(65, 'x'), Json::object()}}));

    // A leaving user may come with an empty object, since the id is the key. Both halves may also
    // be missing, but one of the wrong type refuses the message.
    auto d = R::presence_diff(J(R"({"joins":{"a":{"metas":[{"name":"A"}]}},"leaves":{"b":{}}})"));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->joins.size(), 1u);
    ASSERT_EQ(d->leaves.size(), 1u);
    EXPECT_EQ(d->leaves[0].user_id, "b");
    EXPECT_FALSE(R::presence_diff(J(R"({"joins":7})")));
    EXPECT_TRUE(R::presence_diff(J("{}")));
}

TEST(RealtimeReader, BroadcastAndSender) {
    auto b = R::broadcast(J(R"({"type":"broadcast","event":"hello","payload":{"id":"u"}})"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->event, "hello");
    EXPECT_EQ(b->payload, J(R"({"id":"u"})"));
    // A payload that isn't an object is replaced by {}, so code behind the reader can look up keys
    // in it. The event gets no such leniency: empty, not text or 33 characters long, it is
    // refused.
    auto no_payload = R::broadcast(J(R"({"event":"who","payload":3})"));
    ASSERT_TRUE(no_payload);
    EXPECT_EQ(no_payload->payload, Json::object());
    EXPECT_FALSE(R::broadcast(J(R"({"event":""})")));
    EXPECT_FALSE(R::broadcast(J(R"({"event":5})")));
    EXPECT_FALSE(R::broadcast(Json{{"event", std::string(33, 'e')}}));

    EXPECT_EQ(*R::sender(J(R"({"id":"abc"})")), "abc");
    // A control character refuses an id, whereas in a name it is replaced: altering an id could
    // turn it into somebody else's.
    for (const char* bad : {R"({})", R"({"id":""})", R"({"id":5})", R"({"id":"a\nb"})"}) EXPECT_FALSE(R::sender(J(bad))) << bad;
}

TEST(RealtimeReader, HelloTakesANameAndARecord) {
    auto h = R::hello(J(R"({"id":"u","name":"Gatito\u0000Malo de verdad","c":{"name":"x"}})"));
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->has_name);
    EXPECT_EQ(h->name, "Gatito Malo de v");
    EXPECT_EQ(h->character, J(R"({"name":"x"})"));
    // A missing name or record is acceptable and leaves has_name false and an empty object; the
    // wrong type for either, as in the last two checks, refuses the message.
    auto bare = R::hello(J(R"({"id":"u"})"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->has_name);
    EXPECT_EQ(bare->character, Json::object());
    EXPECT_FALSE(R::hello(J(R"({"name":3})")));
    EXPECT_FALSE(R::hello(J(R"({"c":[1]})")));
}

TEST(RealtimeReader, StateIsCheckedAndCompleted) {
    auto s = R::state(J(R"({"id":"u","p":[1,2,3],"r":0.5,"g":1,"hp":40,"hm":50,"mp":9,"mm":30,"s":true,"a":["attack"]})"));
    ASSERT_TRUE(s);
    EXPECT_EQ((*s)["p"], J("[1.0,2.0,3.0]"));
    EXPECT_EQ((*s)["hp"], 40);
    EXPECT_EQ((*s)["s"], true);
    EXPECT_EQ((*s)["a"], J(R"(["attack"])"));
    EXPECT_EQ((*s)["id"], "u");
    // Position and yaw are the required minimum. Absent actions and the absent flag are filled in
    // as [] and false, so later code finds them in place.
    auto least = R::state(J(R"({"p":[0,0,0],"r":0})"));
    ASSERT_TRUE(least);
    EXPECT_EQ((*least)["a"], Json::array());
    EXPECT_EQ((*least)["s"], false);

    // Each text breaks one rule and is otherwise valid. An optional field still has to be right
    // when present: "s" as the number 1 or "g" as text costs the whole state, and nothing is
    // clamped.
    const char* bad[] = {
        R"({"p":[1,2],"r":0})",
        R"({"p":[1,2,"3"],"r":0})",
        R"({"p":[4001,0,0],"r":0})",
        R"({"p":[0,0,-4001],"r":0})",
        R"({"p":[0,3000,0],"r":0})",
        R"({"p":[0,0,0]})",
        R"({"p":[0,0,0],"r":1e300})",
        R"({"p":[0,0,0],"r":0,"hp":-1})",
        R"({"p":[0,0,0],"r":0,"hm":1e12})",
        R"({"p":[0,0,0],"r":0,"g":"run"})",
        R"({"p":[0,0,0],"r":0,"s":1})",
        R"({"p":[0,0,0],"r":0,"a":"attack"})",
        R"({"p":[0,0,0],"r":0,"a":[1]})",
        R"({"p":[0,0,0],"r":0,"a":["a","a","a","a","a","a","a","a","a","a","a","a","a","a","a","a","a"]})",
    };
    for (const char* b : bad) EXPECT_FALSE(R::state(J(b))) << b;
}

TEST(RealtimeReader, SkillAidTravelHurt) {
    auto s = R::skill(J(R"({"s":"fireball","d":[0.6,-0.8]})"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->skill, "fireball");
    // "d" is a pair on the ground plane, and its second number becomes z.
    EXPECT_DOUBLE_EQ(s->z, -0.8);
    for (const char* b : {R"({"s":"x","d":[1]})", R"({"s":"x","d":[9,0]})", R"({"d":[0,1]})", R"({"s":"x"})"})
        EXPECT_FALSE(R::skill(J(b))) << b;

    // The power is held between 1 and 10 rather than refused: 25 becomes 10, 0.4 becomes 1, and
    // 3.5 passes unchanged. A missing power counts as 1, but text in its place refuses the
    // message.
    struct AidCase {
        const char* payload;
        double power;
    } aids[] = {{R"({"to":"me","s":"heal","p":25})", 10.0},
                {R"({"to":"me","s":"heal","p":0.4})", 1.0},
                {R"({"to":"me","s":"heal"})", 1.0},
                {R"({"to":"me","s":"heal","p":3.5})", 3.5}};
    for (const AidCase& c : aids) {
        auto a = R::aid(J(c.payload));
        ASSERT_TRUE(a) << c.payload;
        EXPECT_DOUBLE_EQ(a->power, c.power) << c.payload;
    }
    EXPECT_FALSE(R::aid(J(R"({"s":"heal"})")));
    EXPECT_FALSE(R::aid(J(R"({"to":"me","s":"heal","p":"x"})")));

    // What is required depends on the place: "corral" needs coordinates inside the world, while
    // "cumple" goes without them and may carry the flag "f", which has to be a real boolean.
    auto t = R::travel(J(R"({"place":"corral","x":10,"z":-4})"));
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->z, -4.0);
    auto c = R::travel(J(R"({"place":"cumple","f":true})"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->party);
    for (const char* b : {R"({"place":"luna"})", R"({"place":"corral"})", R"({"place":"corral","x":1e9,"z":0})",
                          R"({"place":"cumple","f":1})"})
        EXPECT_FALSE(R::travel(J(b))) << b;

    auto h = R::hurt(J(R"({"to":"me","d":12,"n":4})"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->mob, 4);
    // Stricter than MobWire::read_hurt, which accepts a record without damage: here a missing
    // amount is a refusal, and so is a negative one.
    for (const char* b : {R"({"to":"me","d":-1})", R"({"to":"me"})", R"({"to":"me","d":1,"n":1.5})"})
        EXPECT_FALSE(R::hurt(J(b))) << b;
}

TEST(MalformedLog, EachSenderOnce) {
    MalformedLog log;
    EXPECT_TRUE(log.first("a"));
    EXPECT_FALSE(log.first("a"));
    EXPECT_TRUE(log.first("b"));
    // Twice as many new senders as the log can hold, so it is full whatever it held before.
    for (size_t i = 0; i < MalformedLog::MAX_SENDERS * 2; ++i) log.first("s" + std::to_string(i));
    EXPECT_FALSE(log.first("late"));  // the memory is bounded
    log.clear();
    // clear() forgets the senders and makes room again, so "a" counts as new once more.
    EXPECT_TRUE(log.first("a"));
}

}  // namespace
}  // namespace virla

namespace virla {
namespace {

TEST(RealtimeReader, LimitsAtTheirEdges) {
    // The world's box holds its own border.
    EXPECT_TRUE(R::inside_world(RealtimeLimits::WORLD_HALF, RealtimeLimits::WORLD_HIGH, -RealtimeLimits::WORLD_HALF));
    EXPECT_TRUE(R::inside_world(0, RealtimeLimits::WORLD_LOW, 0));
    // A hundredth below the floor is enough to fall outside; no tolerance is added to the border.
    EXPECT_FALSE(R::inside_world(0, RealtimeLimits::WORLD_LOW - 0.01, 0));
    // Comparisons with NaN are false, so a check that only asked whether a value lies beyond a
    // limit would let it through.
    EXPECT_FALSE(R::inside_world(NAN, 0, 0));
    // An event nested deeper than its limit is refused even inside a frame that passes.
    Json deep = Json::array();
    // The object holding "k" counts as a level too. With a limit of 4 the loop would add two
    // arrays to the first, and three arrays plus the object make 4. The next wrapping goes one
    // past the limit.
    for (int i = 2; i < RealtimeLimits::EVENT_DEPTH; ++i) deep = Json::array({deep});  // the payload at the limit
    EXPECT_TRUE(R::broadcast(Json{{"event", "x"}, {"payload", {{"k", deep}}}}));
    deep = Json::array({deep});
    EXPECT_EQ(R::broadcast(Json{{"event", "x"}, {"payload", {{"k", deep}}}}).error, "evento demasiado anidado");
    // A reply without its response reads as {}.
    auto reply = R::reply(J(R"({"status":"error"})"));
    EXPECT_EQ(reply->status, "error");
    EXPECT_EQ(reply->response, Json::object());
    EXPECT_EQ(R::reply(J(R"({"status":"ok","response":{"a":1}})"))->response, J(R"({"a":1})"));
}

TEST(RealtimeReader, ARecordsLookIsItsBodyNotItsBelongings) {
    const Json base = J(R"({"name":"A","level":3,"appearance":"gatito","shape":{"tall":0.5},"eyes":"azul",
        "fur":"gris","pattern":"liso","sex":"macho","tuft":"no","gold":10,
        "inventory":{"bag":[],"equipment":{"head":{"id":"helm_t0_leather"}}}})");
    // The look serves as a comparison value: equal looks mean that the visible body is the same,
    // whatever else in the record differs.
    const Json look = R::record_look(base);
    Json richer = base;
    richer["gold"] = 999;
    // Only the bag is replaced. The equipment beside it is worn and does count, as the change to
    // the head's id below shows.
    richer["inventory"]["bag"] = J(R"([{"id":"potion_hp_sap"}])");
    EXPECT_EQ(R::record_look(richer), look);
    // Pairs of a JSON pointer and the new value as JSON text, which is why the texts carry quotes
    // of their own and the numbers don't.
    const char* changes[][2] = {{"/level", "4"},      {"/appearance", "\"elfo\""}, {"/shape/tall", "0.7"},
                                {"/eyes", "\"verde\""}, {"/tuft", "\"si\""},       {"/inventory/equipment/head/id", "\"x\""}};
    for (const auto& [path, value] : changes) {
        // A fresh copy for each change, so that a difference comes from this one field and not
        // from those changed before.
        Json other = base;
        // The pointer's type has to belong to the ordered kind of JSON. Writing through a path
        // that doesn't exist would add it silently, so the paths must match the base record.
        other[nlohmann::ordered_json::json_pointer(path)] = Json::parse(value);
        EXPECT_NE(R::record_look(other), look) << path;
    }
    // A record that isn't an object gives an empty array instead of failing, so it can still be
    // compared.
    EXPECT_EQ(R::record_look(J("[1]")), Json::array());
}

}  // namespace
}  // namespace virla
