/*
 * Checks the fixed list of bone names, exact membership, and the tail and parent lookups between
 * bones.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/defs/humanoid_bones.h"

using namespace virla;

// The set drops duplicates, so 56 in both counts proves the names distinct. The three positions
// pin the order.
TEST(HumanoidBones, HoldsTheFiftySixProfileNames) {
    const auto& names = HumanoidBones::names();
    EXPECT_EQ(names.size(), 56u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 56u);
    EXPECT_EQ(names.front(), "Root");
    EXPECT_EQ(names[10], "LeftShoulder");
    EXPECT_EQ(names.back(), "RightToes");
}

// Case and trailing spaces count: "head" and "RightHand " are refused.
TEST(HumanoidBones, MembershipIsExact) {
    for (const char* yes : {"Head", "UpperChest", "LeftUpperArm", "RightHand", "LeftThumbMetacarpal", "Jaw"})
        EXPECT_TRUE(HumanoidBones::has(yes)) << yes;
    for (const char* no : {"head", "Tail", "LeftArm", "", "RightHand "})
        EXPECT_FALSE(HumanoidBones::has(no)) << no;
}

// An empty string is the answer for a bone without a tail or parent.
TEST(HumanoidBones, TailsAndParentsFollowTheLimbs) {
    EXPECT_EQ(HumanoidBones::tail_of("LeftUpperArm"), "LeftLowerArm");
    EXPECT_EQ(HumanoidBones::tail_of("RightLowerLeg"), "RightFoot");
    EXPECT_EQ(HumanoidBones::tail_of("Head"), "");
    EXPECT_EQ(HumanoidBones::parent_of("LeftShoulder"), "UpperChest");
    EXPECT_EQ(HumanoidBones::parent_of("Root"), "");
}
