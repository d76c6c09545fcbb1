/*
 * Paints small icons by measuring how far each pixel centre lies from a shape and turning that
 * distance into alpha. The sex symbols are a ring joined with straight strokes, the knob is a disc
 * with a rim, and the tick is a plain filled rectangle. All three public functions look in one
 * shared cache first and paint on a miss, so later calls hand out the same texture, and a change
 * to its pixels would show wherever it is used.
 */
#include "game/style/drawn_icons.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "game/style/ui_theme.h"

namespace virla {

// The keys are also the ids sex_symbol accepts. A further id added here would be drawn with the
// "female" shape, the else branch there.
const std::map<std::string, Color> DrawnIcons::SYMBOL_COLORS = {
    {"male", Color(0.2f, 0.42f, 0.78f, 1.0f)},
    {"female", Color(0.8f, 0.28f, 0.5f, 1.0f)},
};

namespace {

// Lives to the very end of the program: textures must not die after the renderer's statics.
std::map<std::string, TexturePtr>& cache() {
    static auto* c = new std::map<std::string, TexturePtr>();
    return *c;
}

struct Segment {
    glm::vec2 a, b;
};

// Projects p onto the line and clamps to the ends, which gives strokes round caps. For a = (0, 0),
// b = (10, 0), p = (13, 4), t is cut from 1.3 to 1 and the distance is 5. A segment of no length
// counts as the point a.
float segment_distance(glm::vec2 p, const Segment& s) {
    glm::vec2 ab = s.b - s.a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0.0f ? std::clamp(glm::dot(p - s.a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (s.a + ab * t));
}

// Rings (centre, radius) and strokes painted in one colour, antialiased, STROKE wide.
TexturePtr paint_strokes(Color color, glm::vec2 ring_center, float r, const std::vector<Segment>& strokes) {
    const int S = DrawnIcons::SYMBOL_SIZE;
    auto tex = Texture::create(S, S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            glm::vec2 p(x + 0.5f, y + 0.5f);
            float n = std::abs(glm::length(p - ring_center) - r);
            // Taking the smallest distance merges ring and strokes into one shape, so the alpha
            // does not build up where they cross.
            for (const Segment& s : strokes) n = std::min(n, segment_distance(p, s));
            Color c = color;
            // With STROKE 2.4 the sum is 1.7 - n: opaque up to 0.7 pixels from the centre line,
            // half clear at 1.2 and gone at 1.7.
            c.a = std::clamp(DrawnIcons::STROKE / 2.0f + 0.5f - n, 0.0f, 1.0f);
            tex->set_pixel(x, y, c);
        }
    return tex;
}

}  // namespace

TexturePtr DrawnIcons::sex_symbol(const std::string& id) {
    auto color = SYMBOL_COLORS.find(id);
    // Tested before the cache, which also holds "knob" and "tick"; without this, those ids would
    // return the wrong picture instead of null.
    if (color == SYMBOL_COLORS.end()) return nullptr;
    auto& c = cache();
    if (auto it = c.find(id); it != c.end()) return it->second;

    const float S = static_cast<float>(SYMBOL_SIZE);
    const float r = 0.26f * S;
    TexturePtr tex;
    if (id == "male") {
        glm::vec2 center(0.41f * S, 0.59f * S), tip(0.85f * S, 0.15f * S);
        // The shaft begins on the ring's own line, so it does not run through the open middle.
        glm::vec2 start = center + glm::normalize(tip - center) * r;
        const float head = 0.3f * S;
        tex = paint_strokes(color->second, center, r,
                            {{start, tip}, {tip, tip + glm::vec2(-head, 0.0f)}, {tip, tip + glm::vec2(0.0f, head)}});
    } else {
        glm::vec2 center(0.5f * S, 0.35f * S);
        tex = paint_strokes(color->second, center, r,
                            {{center + glm::vec2(0.0f, r), glm::vec2(0.5f * S, 0.95f * S)},
                             {glm::vec2(0.31f * S, 0.77f * S), glm::vec2(0.69f * S, 0.77f * S)}});
    }
    c.emplace(id, tex);
    return tex;
}

TexturePtr DrawnIcons::knob(bool highlight) {
    const std::string key = highlight ? "knob_hi" : "knob";
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    const glm::vec2 center(KNOB_SIZE / 2.0f);
    // 18 / 2 - 1 = 8: the spare pixel leaves room for the soft edge inside the texture.
    const float outer = KNOB_SIZE / 2.0f - 1.0f;
    const Color fill = highlight ? UiTheme::lightened(UiTheme::GOLD, 0.3f) : UiTheme::GOLD;
    auto tex = Texture::create(KNOB_SIZE, KNOB_SIZE);
    for (int y = 0; y < KNOB_SIZE; ++y)
        for (int x = 0; x < KNOB_SIZE; ++x) {
            float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - center);
            // Here the weight of the fill is 6.5 - d, so it is pure up to 5.5 pixels from the
            // centre and gone at 6.5, which leaves a rim about 2 pixels wide.
            Color px = UiTheme::mix(UiTheme::WOOD_DARK, fill, std::clamp(outer - 2.0f - d + 0.5f, 0.0f, 1.0f));
            px.a = std::clamp(outer - d + 0.5f, 0.0f, 1.0f);
            tex->set_pixel(x, y, px);
        }
    c.emplace(key, tex);
    return tex;
}

TexturePtr DrawnIcons::tick() {
    auto& c = cache();
    if (auto it = c.find("tick"); it != c.end()) return it->second;
    auto tex = Texture::create(2, 12, UiTheme::at_alpha(UiTheme::WOOD_DARK, 0.75f));
    c.emplace("tick", tex);
    return tex;
}

}  // namespace virla
