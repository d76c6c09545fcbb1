// Shader files and text images.
#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

#include "engine/io/files.h"
#include "engine/render/material.h"
#include "engine/render/text_raster.h"

namespace virla {
namespace {

// Text ahead of the first stage marker is the common part, where the uniforms live; the markers
// then open the vertex and fragment parts. Flags come from the render line.
TEST(ShaderFile, ReadsRenderFlagsDefaultsAndStages) {
    auto sh = Shader::from_source("t", R"(#render transparent additive two_sided no_fog
uniform vec4 color = vec4(1.0, 0.5, 0.25, 1.0);
uniform float intensity = 0.8;
uniform vec3 tint = vec3(0.5);
uniform float no_default;
#vertex
void vertex_main(inout vec3 p, inout vec3 n) { p.y += 1.0; }
#fragment
void fragment_main(inout SurfaceOut s) { s.albedo = color.rgb * intensity; }
)");
    ASSERT_EQ(sh->error(), "");
    EXPECT_TRUE(sh->flags().transparent);
    EXPECT_TRUE(sh->flags().additive);
    EXPECT_TRUE(sh->flags().two_sided);
    EXPECT_TRUE(sh->flags().no_fog);
    // The one flag left out of the render line stays off.
    EXPECT_FALSE(sh->flags().no_depth_write);
    EXPECT_TRUE(sh->has_vertex());
    // Four uniforms are declared but only three have an initialiser. The fourth gets no entry at
    // all, rather than a zero.
    ASSERT_EQ(sh->defaults().size(), 3u);
    // The defaults are variants, and std::get throws on a type mismatch, so these lines check the
    // parsed type as well as the value.
    EXPECT_EQ(std::get<glm::vec4>(sh->defaults().at("color")), glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    EXPECT_FLOAT_EQ(std::get<float>(sh->defaults().at("intensity")), 0.8f);
    EXPECT_EQ(std::get<glm::vec3>(sh->defaults().at("tint")), glm::vec3(0.5f));
    // Defaults are stripped from the GLSL (ES 3.00 has no uniform initialisers).
    EXPECT_EQ(sh->common_source().find('='), std::string::npos);
    EXPECT_NE(sh->common_source().find("uniform float no_default;"), std::string::npos);

    auto m = ShaderMaterial::make(sh);
    // Before anything is set, the material answers with the shader's default.
    EXPECT_FLOAT_EQ(std::get<float>(*m->param("intensity")), 0.8f);
    // The argument is a double, yet the value must be held as a float or the std::get below would
    // throw.
    m->set_param("intensity", 0.3);
    EXPECT_FLOAT_EQ(std::get<float>(*m->param("intensity")), 0.3f);
    // An unknown name yields a null pointer, so callers have to check before dereferencing.
    EXPECT_EQ(m->param("missing"), nullptr);
}

TEST(ShaderFile, ReportsFaultsAsValues) {
    // A shader object comes back even for bad source; the fault is in its error text.
    EXPECT_NE(Shader::from_source("a", "uniform float x;\n")->error(), "") << "no fragment section";
    auto bad = Shader::from_source("b", "#render shiny\n#fragment\nvoid fragment_main(inout SurfaceOut s) {}\n");
    EXPECT_NE(bad->error().find("shiny"), std::string::npos);
    Resources::set_root(VIRLA_SOURCE_DIR);
    auto missing = Shader::load("dev/no_such_shader");
    EXPECT_NE(missing->error(), "");
    // The same object comes back, so failed loads are cached too and the second call reports the
    // first result.
    EXPECT_EQ(Shader::load("dev/no_such_shader"), missing) << "cached by path";
}

// Shared pieces: their uniforms and defaults join the shader; a missing piece, a cycle and a
// piece that opens a stage are refused with the file and line.
TEST(ShaderFile, IncludesSharedPieces) {
    test_support::TempDir dir("shader_include");
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // path is returned. That path can go straight into Shader::load.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / name) << text;
        return (dir.path() / name).string();
    };
    write("glow.glsli", "uniform vec4 warm = vec4(1.0, 0.5, 0.0, 1.0);\nvec3 glow() { return warm.rgb; }\n");
    // Loads are cached by path, so stale entries are dropped before files are written and loaded
    // here.
    Shader::clear_cache();
    // The piece is named without a directory and sits beside the file that includes it.
    auto ok = Shader::load(write("lit.glsl",
                                 "uniform float k = 2.0;\n#include \"glow.glsli\"\n#fragment\n"
                                 "void fragment_main(inout SurfaceOut s) { s.emission = glow() * k; }\n"));
    ASSERT_EQ(ok->error(), "");
    EXPECT_NE(ok->common_source().find("vec3 glow()"), std::string::npos);
    EXPECT_EQ(ok->common_source().find("#include"), std::string::npos);
    EXPECT_EQ(std::get<glm::vec4>(ok->defaults().at("warm")), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    // The including file's own lines keep their numbers after the piece.
    EXPECT_NE(ok->common_source().find("#line 3\n"), std::string::npos);

    // use_a.glsli.glsl includes a, a includes b, and b asks for a again, which closes the circle.
    write("a.glsli", "#include \"b.glsli\"\n");
    write("b.glsli", "#include \"a.glsli\"\n");
    // The stage marker is on the first line, hence the ":1" expected in the message.
    write("stage.glsli", "#fragment\n");
    const struct {
        const char* include;
        // A piece of text that the error must contain, not the whole message.
        const char* expect;
    } faults[] = {
        {"none.glsli", "none.glsli"},
        {"a.glsli", "circular"},
        {"stage.glsli", "stage.glsli:1"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.include);
        // Each fault gets its own file name, as a repeated path would return the cached earlier
        // result. The fragment stage itself is valid, so only the include can fail.
        auto bad = Shader::load(write(std::string("use_") + f.include + ".glsl",
                                      std::string("#include \"") + f.include + "\"\n#fragment\nvoid fragment_main(inout SurfaceOut s) {}\n"));
        EXPECT_NE(bad->error().find(f.expect), std::string::npos) << bad->error();
    }
}

TEST(ShaderFile, ProjectShadersParse) {
    Resources::set_root(VIRLA_SOURCE_DIR);
    // Cached results from earlier tests are dropped, so both files are parsed anew.
    Shader::clear_cache();
    for (const char* name : {"dev/tinted_glow", "dev/sway"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Shader::load(name)->error(), "");
    }
    EXPECT_EQ(Shader::resolve_path("dev/sway"), std::string(VIRLA_SOURCE_DIR) + "/assets/shaders/dev/sway.glsl");
}

TEST(ShaderGlobals, AreSharedAndVersioned) {
    // The globals are static state shared by the whole process, so the test clears them before and
    // after use.
    ShaderGlobals::clear();
    uint64_t v = ShaderGlobals::version();
    ShaderGlobals::set("wind_strength", 0.7f);
    // Only a rise is required, not a particular step, so code may compare versions but not count
    // changes with them.
    EXPECT_GT(ShaderGlobals::version(), v);
    ASSERT_NE(ShaderGlobals::get("wind_strength"), nullptr);
    EXPECT_FLOAT_EQ(std::get<float>(*ShaderGlobals::get("wind_strength")), 0.7f);
    ShaderGlobals::clear();
    EXPECT_EQ(ShaderGlobals::get("wind_strength"), nullptr);
}

TEST(TextRaster, DrawsFillInsideAnOutline) {
    std::string err;
    auto tex = TextRaster::render("Ñandú", 40, 4, Color(1, 1, 1, 1), Color(0, 0, 0, 1), "", &err);
    // A null texture means the text could not be rendered on this machine, for which the test is
    // skipped with the reason instead of failed.
    if (!tex) GTEST_SKIP() << err;
    EXPECT_GT(tex->width(), tex->height());
    int fill = 0, outline = 0;
    for (int y = 0; y < tex->height(); ++y) {
        for (int x = 0; x < tex->width(); ++x) {
            Color c = tex->pixel(x, y);
            // The fill is white and the outline black, so the red channel tells them apart. The
            // tight limits leave out blended edge pixels.
            if (c.a > 0.95f && c.r > 0.95f) ++fill;
            if (c.a > 0.95f && c.r < 0.05f) ++outline;
        }
    }
    EXPECT_GT(fill, 50);
    EXPECT_GT(outline, 50);
    // Transparent corners.
    EXPECT_EQ(tex->pixel(0, 0).a, 0.0f);
    // A font path that does not exist gives null and an error naming the path, with no fallback to
    // another font.
    auto none = TextRaster::render("x", 20, 0, Color(1), Color(0), "/no/such/font.ttf", &err);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(err.find("/no/such/font.ttf"), std::string::npos);
}

}  // namespace
}  // namespace virla
