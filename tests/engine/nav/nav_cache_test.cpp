/*
 * Checks that a navigation mesh built through a cache file equals a fresh one, and that the file
 * is used only when it fits the input. The fixture's `build` runs every cached build against the
 * same path and reports whether the mesh came from disk. Tests therefore depend on the order of
 * builds: the first one fills the file, and later ones hit or replace it.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/nav/nav_mesh.h"
#include "support/temp_dir.h"

namespace virla {
namespace {

// Ground 20 m square with a 4 m block in the middle.
struct Input {
    std::vector<glm::vec3> verts;
    std::vector<std::uint32_t> tris;
    Input() {
        quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10});
        // Only the top of the block is given, as vertices 4 to 7; its sides are left out.
        quad({-2, 2, -2}, {-2, 2, 2}, {2, 2, 2}, {2, 2, -2});
    }
    void quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        const auto base = static_cast<std::uint32_t>(verts.size());
        verts.insert(verts.end(), {a, b, c, d});
        // Two triangles share the diagonal from a to c; the second quad gives 4,5,6 and 4,6,7.
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

class NavCache : public ::testing::Test {
protected:
    // Builds through the cache; whether it was loaded from there.
    bool build(NavMesh& mesh, const Input& in, const NavMeshSettings& s = {}) {
        // Starts as true, so a rebuild is seen only if the call itself writes false.
        bool cached = true;
        EXPECT_EQ(mesh.build_from_triangles_cached(in.verts, in.tris, s, file, &cached), "");
        EXPECT_TRUE(mesh.valid());
        return cached;
    }
    test_support::TempDir dir{"nav_cache"};
    // Declared after `dir`, which its initializer reads. The fixture does not create the nav
    // folder, so the cached build has to.
    std::string file = dir.str() + "/nav/region.navcache";
    Input input;
};

TEST_F(NavCache, SecondBuildLoadsTheSameMesh) {
    NavMesh first, second;
    EXPECT_FALSE(build(first, input));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(build(second, input));
    EXPECT_EQ(second.polygon_count(), first.polygon_count());
    EXPECT_EQ(second.bounds_min(), first.bounds_min());
    EXPECT_EQ(second.bounds_max(), first.bounds_max());
    // Compared without tolerance: a loaded mesh must give the very same points.
    EXPECT_EQ(second.find_path({-8, 0, 0}, {8, 0, 0}), first.find_path({-8, 0, 0}, {8, 0, 0}));
    EXPECT_EQ(second.to_bytes(), first.to_bytes());
}

TEST_F(NavCache, ChangedInputOrSettingsBuildAgain) {
    NavMesh mesh;
    ASSERT_FALSE(build(mesh, input));
    Input moved = input;
    // Moves one corner of the block's top from x = -2 to -3. The counts stay equal, so the
    // coordinates themselves must decide whether the file fits.
    moved.verts[4].x = -3.0f;
    EXPECT_FALSE(build(mesh, moved));
    EXPECT_TRUE(build(mesh, moved));
    NavMeshSettings wider;
    wider.agent_radius = 0.8f;
    EXPECT_FALSE(build(mesh, moved, wider));
    Input fewer = moved;
    // Drops the last triangle while the vertices stay the same.
    fewer.tris.resize(fewer.tris.size() - 3);
    EXPECT_FALSE(build(mesh, fewer, wider));
}

TEST_F(NavCache, DamagedFileIsBuiltAnewAndRewritten) {
    NavMesh mesh;
    ASSERT_FALSE(build(mesh, input));
    const auto size = std::filesystem::file_size(file);
    // The plus turns each lambda into a plain function pointer, giving both the one type the list
    // needs.
    for (auto damage : {+[](const std::string& f, std::uintmax_t n) { std::filesystem::resize_file(f, n / 2); },
                        +[](const std::string& f, std::uintmax_t n) {
                            std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
                            io.seekg(static_cast<std::streamoff>(n - 10));
                            const char c = static_cast<char>(io.get());
                            // Reading moved the position on, and a stream needs a seek between
                            // reading and writing anyway. Flipping the byte in place keeps the
                            // file size, so only a check of the content can notice it.
                            io.seekp(static_cast<std::streamoff>(n - 10));
                            io.put(static_cast<char>(~c));
                        }}) {
        damage(file, size);
        EXPECT_FALSE(build(mesh, input));
        EXPECT_EQ(std::filesystem::file_size(file), size);
        EXPECT_TRUE(build(mesh, input));
    }
}

TEST_F(NavCache, BytesRoundTripAndBadBytesLeaveNoMesh) {
    NavMesh built, loaded;
    ASSERT_EQ(built.build_from_triangles(input.verts, input.tris), "");
    ASSERT_EQ(loaded.from_bytes(built.to_bytes()), "");
    EXPECT_EQ(loaded.polygon_count(), built.polygon_count());
    std::vector<std::uint8_t> bad = built.to_bytes();
    bad[0] = 'X';
    // `loaded` held a good mesh until here; a failed load must drop it, not keep the earlier one.
    EXPECT_NE(loaded.from_bytes(bad), "");
    EXPECT_FALSE(loaded.valid());
    EXPECT_NE(loaded.from_bytes({}), "");
    EXPECT_TRUE(NavMesh().to_bytes().empty());
}

}  // namespace
}  // namespace virla
