// The ground-plane maths the player, the mobs and the camera share: turning the short way
// round at the given rate, and directions and angles that ignore height.
#include <gtest/gtest.h>

#include <cmath>

#include "game/services/ground_math.h"

namespace virla {
namespace {

TEST(GroundMath, ATurnGoesTheShortWayAndClosesItsShareOfTheGap) {
    struct Case {
        float yaw, want;
        double rate, delta;
        float expected;
    } cases[] = {
        // 1 - e^-1 of the gap in one step.
        {0.0f, 1.0f, 10.0, 0.1, 1.0f - std::exp(-1.0f)},
        {1.0f, 0.0f, 10.0, 0.1, std::exp(-1.0f)},
        // Across the back: from just under +pi to just over -pi is a small step up, not a
        // turn all the way round through zero.
        {3.0f, -3.0f, 10.0, 0.1, 3.0f + (2.0f * 3.14159265f - 6.0f) * (1.0f - std::exp(-1.0f))},
        {-3.0f, 3.0f, 10.0, 0.1, -3.0f - (2.0f * 3.14159265f - 6.0f) * (1.0f - std::exp(-1.0f))},
        // No time, no turn; a long time arrives.
        {0.5f, 2.0f, 10.0, 0.0, 0.5f},
        {0.5f, 2.0f, 10.0, 5.0, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " -> " << c.want << " dt " << c.delta);
        EXPECT_NEAR(ground::turn_yaw(c.yaw, c.want, c.rate, c.delta), c.expected, 1e-4f);
    }
}

TEST(GroundMath, TurningNeverOvershoots) {
    float yaw = -2.5f;
    const float want = 2.9f;  // the short way is down through -pi
    float gap = std::abs(std::remainder(want - yaw, ground::TAU));
    for (int i = 0; i < 30; ++i) {
        yaw = ground::turn_yaw(yaw, want, 14.0, 1.0 / 60.0);
        const float left = std::remainder(want - yaw, ground::TAU);
        EXPECT_LT(left, 0.0f) << "step " << i << ": still turning the same way";
        EXPECT_LT(std::abs(left), gap) << "step " << i;
        gap = std::abs(left);
    }
}

TEST(GroundMath, DirectionsAndDistancesIgnoreHeight) {
    EXPECT_FLOAT_EQ(ground::distance({0, 5, 0}, {3, -2, 4}), 5.0f);
    EXPECT_EQ(ground::flat({1, 7, 2}), glm::vec3(1, 0, 2));
    EXPECT_EQ(ground::flat_unit({0, 3, 0}), glm::vec3(0.0f));
    const glm::vec3 u = ground::flat_unit({3, 9, 4});
    EXPECT_NEAR(u.x, 0.6f, 1e-6f);
    EXPECT_NEAR(u.z, 0.8f, 1e-6f);
    EXPECT_NEAR(ground::angle_between({1, 0, 0}, {0, 0, 2}), 3.14159265f / 2.0f, 1e-6f);
    EXPECT_FLOAT_EQ(ground::angle_between({0, 0, 0}, {1, 0, 0}), 0.0f);
}

}  // namespace
}  // namespace virla
