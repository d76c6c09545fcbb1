/*
 * Checks how a body's height and per-bone factors are summed from its sex and its sliders.
 * appearance() parses one small record, BodyShape::of turns it into a shape, and the tests read
 * height, bones and key from that. Other tests fill a BodyShape by hand, through add or its bone
 * map. The data holds offsets, the result holds factors around 1, so an offset of 0.1 ends as 1.1.
 */
#include "core/rules/body_shape.h"

#include <gtest/gtest.h>

#include "core/defs/appearance_def.h"
#include "rules_fixtures.h"

namespace virla {
namespace {

// A failed parse is reported here but the null is still returned, so callers assert the pointer
// before using it.
std::shared_ptr<AppearanceDef> appearance() {
    ErrorList errors;
    auto a = AppearanceDef::from_dict(fx::json(R"({
        "bodies": {"gatito": {"sex": "macho"}, "otro": {}},
        "sexes": [
            {"id": "macho", "name": "Macho", "outfit": "a", "shape": {"height": 0.1, "bones": {"Hips": [0.1, 0, 0]}}},
            {"id": "hembra", "name": "Hembra", "outfit": "b", "shape": {"height": -0.05}}],
        "sliders": [
            {"id": "arms", "name": "Brazos", "low": "Finos", "high": "Fuertes",
             "bones": {"LeftUpperArm": [0.2, 0, 0]}},
            {"id": "tall", "name": "Altura", "low": "Bajo", "high": "Alto", "height": 0.3},
            {"id": "tail", "name": "Cola", "low": "Corta", "high": "Larga", "bodies": ["otro"],
             "bones": {"Spine": [0.5, 0.5, 0.5]}}]})"), errors);
    EXPECT_TRUE(a) << join(errors, "\n");
    return a;
}

TEST(BodyShapeTest, SidesMirrorLeftBones) {
    EXPECT_EQ(BodyShape::sides("LeftUpperArm"), (std::vector<std::string>{"LeftUpperArm", "RightUpperArm"}));
    EXPECT_EQ(BodyShape::sides("Hips"), (std::vector<std::string>{"Hips"}));
    EXPECT_EQ(BodyShape::sides("RightHand"), (std::vector<std::string>{"RightHand"}));
}

TEST(BodyShapeTest, OfAddsSexAndSliders) {
    auto a = appearance();
    ASSERT_TRUE(a);
    BodyShape::SliderValues values;
    values["arms"] = -1.0;
    values["tall"] = 2.0;   // counts as 1
    values["tail"] = 1.0;   // not a slider of this body
    auto s = BodyShape::of(*a, "gatito", "", values);  // sex falls back to the body's default
    // 1 + 0.1 from "macho" + 0.3 from "tall" at 1; a slider left at 2 would give 1.7.
    EXPECT_DOUBLE_EQ(s.height, 1.4);
    ASSERT_EQ(s.bones.count("LeftUpperArm"), 1u);
    // -1 x 0.2 gives 0.8. The data names the left arm alone; the right one follows.
    EXPECT_FLOAT_EQ(s.bones["LeftUpperArm"].x, 0.8f);
    EXPECT_FLOAT_EQ(s.bones["RightUpperArm"].x, 0.8f);
    EXPECT_FLOAT_EQ(s.bones["RightUpperArm"].y, 1.0f);
    EXPECT_FLOAT_EQ(s.bones["Hips"].x, 1.1f);
    EXPECT_EQ(s.bones.count("Spine"), 0u);
    // Bones come in name order with four decimals, and the height of 1.4 has no part in the key.
    EXPECT_EQ(s.key(), "Hips:1.1000,1.0000,1.0000;LeftUpperArm:0.8000,1.0000,1.0000;"
                       "RightUpperArm:0.8000,1.0000,1.0000");

    auto plain = BodyShape::of(*a, "otro", "", {});
    EXPECT_DOUBLE_EQ(plain.height, 1.0);
    EXPECT_TRUE(plain.bones.empty());
    EXPECT_EQ(plain.key(), "");
    auto her = BodyShape::of(*a, "gatito", "hembra", {});
    EXPECT_DOUBLE_EQ(her.height, 0.95);
}

TEST(BodyShapeTest, BoundsApplyOnlyAtTheEnd) {
    auto a = appearance();
    ASSERT_TRUE(a);
    BodyShape::SliderValues values;
    values["tail"] = 1.0;
    auto s = BodyShape::of(*a, "otro", "", values);
    EXPECT_FLOAT_EQ(s.bones["Spine"].x, 1.5f);

    BodyShape raw;
    raw.add(fx::json(R"({"height": 0.3, "bones": {"Spine": [0.5, -0.5, 0]}})"), 2.0);
    raw.add(fx::json(R"({"height": 0.2})"), 1.0);
    // 1 + 0.3 x 2 + 0.2.
    EXPECT_DOUBLE_EQ(raw.height, 1.8);  // add never clamps
    EXPECT_FLOAT_EQ(raw.bones["Spine"].x, 2.0f);
    EXPECT_FLOAT_EQ(raw.bones["Spine"].y, 0.0f);
}

TEST(BodyShapeTest, KeySkipsBonesAtOne) {
    BodyShape s;
    s.bones["Hips"] = {1.1f, 1.0f, 1.0f};
    // With four decimals this would print as 1.0000, so it counts as unchanged.
    s.bones["Chest"] = {1.000001f, 1.0f, 1.0f};
    s.bones["Head"] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(s.key(), "Hips:1.1000,1.0000,1.0000");
}

}  // namespace
}  // namespace virla
